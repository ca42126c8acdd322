// OpenCommonDialog on the real modal file dialog, driven through the dialog hook.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "core/dialog_hook.h"
#include "file_dialog.h"
#include "fixture.h"
#include "runtime/commands.h"
#include "services.h"

namespace testing_rt {
namespace {

// Runs the open-dialog command against a real QFileDialog and checks what it shows, returns and
// stores. The fixture registers a dialog unit with the runtime, and a test writes the unit's
// numbered settings, installs a hook with OnShown and calls Open. Open blocks while the dialog is
// modal, so the hook is where a test looks at the dialog and ends it. Results are then read back
// from the unit, with texts in GBK.
constexpr rt::UnitId kDialogUnit = 0x16010019;
const char* const kMp3Filter = "MP3\xCE\xC4\xBC\xFE\xA3\xA8*mp3\xA3\xA9|*.mp3";  // MP3文件（*mp3）|*.mp3

// Parts between bars are taken in turn as description and pattern, and semicolons become the
// spaces Qt expects. Trailing blanks and bars add nothing, and a description without a pattern
// gives no entry. An empty part ends the list, so "A|*.a||B|*.b" yields only A.
TEST(NameFilters, WorkingCopyGivesDescriptionPatternPairs) {
  const std::string mp3 = kMp3Filter;
  struct Row {
    std::string filter;
    QStringList expected;
  } rows[] = {
      {mp3, {QString::fromUtf8("MP3文件（*mp3） (*.mp3)")}},
      {mp3 + " \t\r\n", {QString::fromUtf8("MP3文件（*mp3） (*.mp3)")}},
      {mp3 + "||", {QString::fromUtf8("MP3文件（*mp3） (*.mp3)")}},
      {mp3 + "|", {QString::fromUtf8("MP3文件（*mp3） (*.mp3)")}},
      {"Audio|*.mp3;*.wav|All|*.*", {"Audio (*.mp3 *.wav)", "All (*.*)"}},
      {"A|*.a||B|*.b", {"A (*.a)"}},
      {"", {}},
      {"   ", {}},
      {"Lonely", {}},
      // 0x7C is a bar only outside a double-byte character.
      {"\x81\x7C|*.x", {core::ToQt("\x81\x7C") + " (*.x)"}},
  };
  for (const Row& row : rows) EXPECT_EQ(core::NameFilters(row.filter), row.expected) << row.filter;
}

// As a user does it: the path typed into the name box, then OK. QFileDialog::accept
// is protected; through QDialog it is the same virtual call that OK makes.
void Choose(QFileDialog& d, const QString& path) {
  if (auto* edit = d.findChild<QLineEdit*>("fileNameEdit")) edit->setText(path);
  static_cast<QDialog&>(d).accept();
}

class OpenDialogTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    dialog = Create(kFileDialog, {}, kDialogUnit);
    // The command finds its unit through the packed reference, so the key must be the same value
    // that Ref() passes to it.
    runtime.units[Ref().value] = dialog.get();
  }
  void TearDown() override {
    // The hook is global and captures this test, so it is cleared before the fixture goes away.
    core::SetDialogShownHook({});
    CoreTest::TearDown();
  }
  static rt::ValueRecord Ref() { return rt::UnitRef(kForm, kDialogUnit, kFileDialog); }
  int32_t Open(const rt::ValueRecord& ref = Ref()) {
    rt::ValueRecord result;
    core::CoreLibrary().commands[rt::cmd::kOpenCommonDialog](result, 1, &ref);
    // The result is a 32-bit integer in a 64-bit value; the upper half must be zero, not left over
    // from something else.
    EXPECT_EQ(result.value >> 32, 0u);
    return rt::LowInt(result.value);
  }
  // Wraps a test's step with the checks that hold for each dialog on the fixture's window, and
  // counts the showings. The step usually captures the test's locals by reference, which works
  // because it runs inside Open.
  void OnShown(std::function<void(QFileDialog&)> step) {
    core::SetDialogShownHook([this, step](QFileDialog& d) {
      ++shown;
      EXPECT_TRUE(d.isVisible());
      EXPECT_TRUE(d.isModal());
      EXPECT_EQ(d.parentWidget(), &window);
      step(d);
    });
  }
  QString Touch(const QString& name) {
    const QString path = dir.path() + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
  }
  static std::string Gbk(const QString& s) { return Utf8ToGbk(s.toStdString()); }
  // The names the dialog's list shows for `folder`, once the model has loaded it.
  static QStringList Listed(QFileDialog& d, const QString& folder, int at_least) {
    auto* model = d.findChild<QFileSystemModel*>();
    QStringList names;
    if (!model) return names;
    QElapsedTimer clock;
    clock.start();
    const QModelIndex root = model->index(folder);
    // The model reads folders in the background, so the event loop has to turn until enough rows
    // are there. The five-second limit turns a missing file into a failed comparison instead of a
    // hang.
    while (model->rowCount(root) < at_least && clock.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int row = 0; row < model->rowCount(root); ++row) names << model->index(row, 0, root).data().toString();
    names.sort();
    return names;
  }
  static QString InitialName(QFileDialog& d) {
    auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
    // The odd text keeps a missing name box apart from an empty one, so a test for an empty name
    // cannot pass by accident.
    return edit ? edit->text() : QString("<no name box>");
  }

  QTemporaryDir dir;
  // Owns the unit; runtime.units gets only its plain pointer.
  std::unique_ptr<rt::Unit> dialog;
  int shown = 0;
};

TEST_F(OpenDialogTest, ConfirmStoresTheFullPathAndListsMp3InAnyCase) {
  const QString song = Touch("SONG.MP3");
  Touch("b.mp3");
  Touch("notes.txt");
  // Setting 11 is the filter and 13 the starting folder.
  WriteText(*dialog, 11, kMp3Filter);
  WriteText(*dialog, 13, Gbk(dir.path()).c_str());
  QStringList listed;
  QString type_box;
  // What the dialog shows is copied to locals here, because it can be looked at only until Choose
  // ends it.
  OnShown([&](QFileDialog& d) {
    EXPECT_EQ(d.nameFilters(), QStringList{QString::fromUtf8("MP3文件（*mp3） (*.mp3)")});
    if (auto* combo = d.findChild<QComboBox*>("fileTypeCombo")) type_box = combo->currentText();
    EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFile);
    listed = Listed(d, dir.path(), 2);
    Choose(d, song);
  });
  EXPECT_EQ(Open(), 1);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(type_box, QString::fromUtf8("MP3文件（*mp3）"));
  // Capitals sort before small letters, so SONG.MP3 comes first; notes.txt is kept out by the
  // filter.
  EXPECT_EQ(listed, (QStringList{"SONG.MP3", "b.mp3"}));
  EXPECT_EQ(ReadText(*dialog, 10), Gbk(song));
  EXPECT_EQ(ReadText(*dialog, 11), kMp3Filter) << "only the working copy changes";
}

TEST_F(OpenDialogTest, CancelGivesZeroAndChangesNothing) {
  // No such file is created, so a stored name that survives is the preset and not something picked
  // from the folder.
  const std::string preset = Gbk(dir.path() + "/gone.mp3");
  WriteText(*dialog, 10, preset.c_str());
  OnShown([](QFileDialog& d) { d.reject(); });
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(ReadText(*dialog, 10), preset);
}

TEST_F(OpenDialogTest, ChineseAndOverlongPathsComeBackWhole) {
  // The path grows in steps of 41 bytes to at least 320 in UTF-8, while each folder name stays
  // short enough for the file system. GBK needs two bytes for each of these Chinese characters
  // where UTF-8 needs three, which still leaves the stored path well above 259.
  QString deep = dir.path() + QString::fromUtf8("/歌曲");
  while (deep.toUtf8().size() < 320) deep += "/" + QString(40, 'd');
  ASSERT_TRUE(QDir().mkpath(deep));
  const QString song = deep + QString::fromUtf8("/歌.mp3");
  QFile f(song);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  OnShown([&](QFileDialog& d) {
    Choose(d, song);
  });
  // Longer than the initial name may be, yet the user's choice is kept whole.
  EXPECT_EQ(Open(), 1);
  const std::string stored = ReadText(*dialog, 10);
  EXPECT_GT(stored.size(), 259u);
  EXPECT_EQ(stored, Gbk(song));
}

// The limit counts GBK bytes, but a character is never split. 257 letters and a two-byte character
// make 259 and pass whole; 258 letters and the same character make 260, so the character is
// dropped and 258 bytes remain. The four-byte character fits after 255 letters and is dropped
// whole after 256 or 257.
TEST_F(OpenDialogTest, InitialNameIsOfferedCutTo259BytesOnACharacterBoundary) {
  const std::string zhong = "\xD6\xD0";        // 中
  const std::string note = "\x94\x39\xC1\x39";  // U+1F3B5, four bytes in GB18030
  struct Row {
    std::string name;
    std::string offered;
  } rows[] = {
      {std::string(257, 'a') + zhong, std::string(257, 'a') + zhong},
      {std::string(258, 'a') + zhong, std::string(258, 'a')},
      {std::string(300, 'b'), std::string(259, 'b')},
      {std::string(255, 'c') + note, std::string(255, 'c') + note},
      {std::string(256, 'c') + note, std::string(256, 'c')},
      {std::string(257, 'c') + note, std::string(257, 'c')},
      {"song.mp3", "song.mp3"},
  };
  for (const Row& row : rows) {
    WriteText(*dialog, 10, row.name.c_str());
    std::string offered;
    OnShown([&](QFileDialog& d) {
      offered = Gbk(InitialName(d));
      d.reject();
    });
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(offered, row.offered);
    EXPECT_EQ(ReadText(*dialog, 10), row.name) << "the stored name is not cut";
  }
}

// The first showing uses a unit with nothing set, where Qt's own title must remain. The second
// sets title, folder, suffix, filter and filter index, and each must reach the dialog.
TEST_F(OpenDialogTest, EmptySettingsLeaveTheDialogsOwnChoices) {
  QString title, name;
  OnShown([&](QFileDialog& d) {
    title = d.windowTitle();
    name = InitialName(d);
    EXPECT_TRUE(d.defaultSuffix().isEmpty());
    d.reject();
  });
  EXPECT_EQ(Open(), 0);
  EXPECT_FALSE(title.isEmpty());
  EXPECT_TRUE(name.isEmpty());

  WriteText(*dialog, 9, Utf8ToGbk("打开文件").c_str());
  WriteText(*dialog, 13, Gbk(dir.path()).c_str());
  WriteText(*dialog, 14, "mp3");
  WriteText(*dialog, 11, "A|*.a|B|*.b");
  // The filter index counts from 0, so 1 selects B.
  WriteInt(*dialog, 12, 1);
  WriteInt(*dialog, 16, 0);  // a name that names no file may be confirmed
  QString folder, type;
  OnShown([&](QFileDialog& d) {
    EXPECT_EQ(d.fileMode(), QFileDialog::AnyFile);
    title = d.windowTitle();
    folder = d.directory().absolutePath();
    type = d.selectedNameFilter();
    EXPECT_EQ(d.defaultSuffix(), "mp3");
    d.reject();
  });
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(title, QString::fromUtf8("打开文件"));
  EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
  EXPECT_EQ(type, "B") << "the second entry, shown without its patterns";
}

TEST_F(OpenDialogTest, ManyShowingsKeepTheFilterAndOneFileType) {
  // The two trailing blanks are cut only in the working copy. Writing that copy back would change
  // the stored text, and adding to an earlier list would make the counts grow.
  WriteText(*dialog, 11, (std::string(kMp3Filter) + "  ").c_str());
  std::vector<qsizetype> filter_counts;
  OnShown([&](QFileDialog& d) {
    filter_counts.push_back(d.nameFilters().size());
    d.reject();
  });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Open(), 0);
  EXPECT_EQ(filter_counts, (std::vector<qsizetype>{1, 1, 1}));
  EXPECT_EQ(ReadText(*dialog, 11), std::string(kMp3Filter) + "  ");
}

TEST_F(OpenDialogTest, TimerTicksGoOnWhileTheDialogIsShown) {
  // A block of version 1 with an interval of 10 ms.
  auto timer = Create(kTimer, BlockWriter().Word(1).Word(10).bytes, 0x1601001a);
  size_t ticks_inside = 0;
  OnShown([&](QFileDialog& d) {
    QElapsedTimer clock;
    clock.start();
    while (runtime.events.size() < 2 && clock.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // Counted before the dialog is closed, so ticks that arrive later cannot make up for missing
    // ones.
    ticks_inside = runtime.events.size();
    d.reject();
  });
  EXPECT_EQ(Open(), 0);
  EXPECT_GE(ticks_inside, 2u);
}

TEST_F(OpenDialogTest, WindowClosedWhileTheDialogRunsGivesZero) {
  auto* other_window = new QWidget;
  rt::CreateArgs args;
  args.form = kForm;
  args.unit = 0x16010020;
  args.parent = other_window;
  std::unique_ptr<rt::Unit> doomed(
      core::CoreLibrary().types[(kFileDialog & 0xFFFF) - 1].create(args));
  const rt::ValueRecord ref = rt::UnitRef(kForm, 0x16010020, kFileDialog);
  runtime.units[ref.value] = doomed.get();
  const QString song = Touch("a.mp3");
  // Set directly and not through OnShown, whose parent check expects the fixture's window.
  core::SetDialogShownHook([&](QFileDialog& d) {
    if (auto* edit = d.findChild<QLineEdit*>("fileNameEdit")) edit->setText(song);
    // The unit leaves the registry before it is destroyed, so a lookup after the dialog ends finds
    // nothing rather than a dead pointer. The window is deleted later, from the event loop, while
    // the command is still waiting in the dialog.
    runtime.units.erase(ref.value);
    doomed.reset();
    other_window->deleteLater();  // takes the dialog with it
  });
  EXPECT_EQ(Open(ref), 0);
}

TEST_F(OpenDialogTest, NoDialogForAnUnknownUnitOrAnotherKind) {
  // No dialog is expected; the hook is there so that one shown by mistake closes at once instead
  // of blocking the test.
  OnShown([](QFileDialog& d) { d.reject(); });
  EXPECT_EQ(Open(rt::UnitRef(kForm, 0x16010099, kFileDialog)), 0);
  WriteInt(*dialog, 8, 2);  // a font dialog is not a file dialog
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(shown, 0);
}

}  // namespace
}  // namespace testing_rt
