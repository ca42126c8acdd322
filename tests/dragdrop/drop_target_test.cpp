// Drop target: which drops it takes, the dropped text, and who releases it.
#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include "dragdrop/deliver.h"
#include "dragdrop/library.h"
#include "test_support/runtime_services.h"
#include "text/gbk.h"

namespace testing_rt {
namespace {

// Exercises the drop target by handing it mime data through DeliverDrop and reading the events the
// runtime recorded. The fixture starts the library with the runtime's services, and a test then
// creates a target from a settings block that switches text, HTML, links and files on or off. An
// accepted kind raises an event with one text argument, held in a variable that the handler may
// replace. The runtime's counters show whether the texts were released exactly once.
constexpr rt::ComponentTypeCode kDropTarget = 0x00020001;
constexpr rt::UnitId kDropUnit = 0x16010016;

// Builds the settings block: the version, then one switch for each kind. The order of the switches
// is also the order of the event numbers, so text is 0, HTML 1, links 2 and files 3.
std::vector<uint8_t> AcceptBlock(uint32_t text, uint32_t html, uint32_t link, uint32_t files,
                                 uint32_t version = 1) {
  return BlockWriter().Word(version).Word(text).Word(html).Word(link).Word(files).bytes;
}
const std::vector<uint8_t> kFilesOnly = AcceptBlock(0, 0, 0, 1);

std::unique_ptr<QMimeData> Files(const QStringList& paths) {
  auto mime = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  mime->setUrls(urls);
  return mime;
}

class DropTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(380, 250);
    // The library gets its services here, before a test creates a target. Targets are locals of
    // the test body, so they are gone before TearDown sends the end notice.
    dragdrop::DragDropLibrary().notify(rt::kLibraryStart, &runtime.services());
  }
  void TearDown() override { dragdrop::DragDropLibrary().notify(rt::kLibraryEnd, nullptr); }
  std::unique_ptr<rt::Unit> Create(const std::vector<uint8_t>& block) {
    return runtime.Create(dragdrop::DragDropLibrary(), kDropTarget, block, &window, kDropUnit);
  }

  TestRuntime runtime;
  QWidget window;
};

TEST_F(DropTargetTest, LibraryRecord) {
  const rt::LibraryRecord& lib = dragdrop::DragDropLibrary();
  EXPECT_STREQ(lib.id, "dragdrop");
  ASSERT_EQ(lib.type_count, 1);
  EXPECT_STREQ(lib.types[0].chinese_name, "\xCD\xCF\xB7\xC5\xB6\xD4\xCF\xF3");
  EXPECT_STREQ(lib.types[0].english_name, "DropTarget");
  EXPECT_EQ(lib.types[0].state_flags, 0x8040u);
}

// A single path is given bare, while with two paths each one ends in "\r\n", the last included. An
// empty list still raises the event, with an empty text that is not null.
TEST_F(DropTargetTest, DroppedFilesGiveOneTextByReference) {
  const QString chinese = QString::fromUtf8("/音乐/歌 1.mp3");
  struct Row {
    QStringList paths;
    std::string text;
  } rows[] = {
      {{"/music/a.mp3"}, "/music/a.mp3"},
      {{"/music/a.mp3", "/music/b.mp3"}, "/music/a.mp3\r\n/music/b.mp3\r\n"},
      {{chinese}, Utf8ToGbk(chinese.toStdString())},
      {{}, ""},
  };
  auto target = Create(kFilesOnly);
  ASSERT_TRUE(target);
  // The target has no widget of its own; it works by making the parent window accept drops.
  EXPECT_EQ(target->widget(), nullptr);
  EXPECT_TRUE(window.acceptDrops());
  for (const Row& row : rows) {
    // Cleared for each row, so that events[0] belongs to the drop just made.
    runtime.events.clear();
    EXPECT_TRUE(dragdrop::DeliverDrop(&window, *Files(row.paths)));
    ASSERT_EQ(runtime.events.size(), 1u);
    const RaisedEvent& e = runtime.events[0];
    EXPECT_EQ(e.form, kForm);
    EXPECT_EQ(e.unit, kDropUnit);
    EXPECT_EQ(e.event, 3);
    ASSERT_EQ(e.args.size(), 1u);
    EXPECT_EQ(e.args[0].type, rt::kValueText);
    // The argument's value is the address of a variable holding the text pointer, not the text
    // pointer itself, and the flag 1 goes with that form.
    EXPECT_EQ(e.args[0].flags, 1u);
    EXPECT_FALSE(e.text_null);
    EXPECT_EQ(e.text, row.text);
  }
  EXPECT_EQ(runtime.live_texts(), 0u) << "the dropped text is released after the handler";
  EXPECT_EQ(runtime.bad_frees, 0);
}

TEST_F(DropTargetTest, KindsSwitchedOffRaiseNothingAndAreRefused) {
  auto target = Create(kFilesOnly);
  QMimeData text, html, link;
  text.setText("hello");
  html.setHtml("<b>hi</b>");
  // A web address counts as a link and not as a file, so a target that takes only files refuses
  // it.
  link.setUrls({QUrl("http://example.org/a.mp3")});
  for (const QMimeData* mime : {&text, &html, &link})
    EXPECT_FALSE(dragdrop::DeliverDrop(&window, *mime)) << mime->formats().join(",").toStdString();
  EXPECT_TRUE(runtime.events.empty());
}

TEST_F(DropTargetTest, EachAcceptedKindRaisesItsOwnEventInOrder) {
  auto target = Create(AcceptBlock(1, 1, 1, 1));
  QMimeData mime;
  // One URL list feeds two events: the web address goes to the link event and the local path to
  // the file event. The data is set in the reverse of the expected order, so the order of events
  // has to come from the kinds.
  mime.setUrls({QUrl("http://example.org/x"), QUrl::fromLocalFile("/music/a.mp3")});
  mime.setHtml("<i>h</i>");
  mime.setText("plain");
  EXPECT_TRUE(dragdrop::DeliverDrop(&window, mime));
  ASSERT_EQ(runtime.events.size(), 4u);
  const std::pair<int32_t, std::string> expected[] = {
      {0, "plain"}, {1, "<i>h</i>"}, {2, "http://example.org/x"}, {3, "/music/a.mp3"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(runtime.events[i].event, expected[i].first);
    EXPECT_EQ(runtime.events[i].text, expected[i].second);
  }
  EXPECT_EQ(runtime.live_texts(), 0u);
}

TEST_F(DropTargetTest, ReleasesWhatTheVariableHoldsAfterTheHandler) {
  auto target = Create(kFilesOnly);
  char* original = nullptr;
  // The target has to read the variable again after the handler returns. Had it kept the first
  // pointer, it would free that text a second time and leave "replaced" alive; the two counters at
  // the end catch both.
  runtime.handler = [&](const rt::EventArgRecord* args, int32_t) {
    auto** variable = reinterpret_cast<char**>(static_cast<uintptr_t>(args[0].value));
    original = *variable;
    // A handler that swaps the text: the old one is its to release, the new one the target's.
    runtime.Free(*variable);
    *variable = runtime.Alloc("replaced");
  };
  EXPECT_TRUE(dragdrop::DeliverDrop(&window, *Files({"/music/a.mp3"})));
  EXPECT_NE(original, nullptr);
  EXPECT_EQ(runtime.live_texts(), 0u);
  EXPECT_EQ(runtime.bad_frees, 0);
}

TEST_F(DropTargetTest, DropOnAControlOfTheWindowReachesTheTarget) {
  auto* box = new QLineEdit(&window);
  auto target = Create(kFilesOnly);
  // The line edit is only a child of the window, so the drop has to be traced from the control up
  // to the window the target serves.
  EXPECT_TRUE(dragdrop::DeliverDrop(box, *Files({"/music/a.mp3"})));
  ASSERT_EQ(runtime.events.size(), 1u);
  EXPECT_EQ(runtime.events[0].text, "/music/a.mp3");
  QWidget other;
  EXPECT_FALSE(dragdrop::DeliverDrop(&other, *Files({"/music/a.mp3"}))) << "another window is not ours";
  EXPECT_EQ(runtime.events.size(), 1u);
}

// Each drop is tried twice, first through DeliverDrop and then as a bare drop event sent to the
// line edit. Neither may be accepted or change the box.
TEST_F(DropTargetTest, OtherDropsOnAControlAreRefusedNotTakenByIt) {
  // A line edit takes text drops of its own; on our window it must not.
  auto* box = new QLineEdit(&window);
  box->setText("kept");
  auto target = Create(kFilesOnly);
  QMimeData text, html, link;
  text.setText("hello");
  html.setHtml("<b>hi</b>");
  // HTML and links carry plain text as well, which is the part a line edit would insert by itself.
  html.setText("hi");
  link.setUrls({QUrl("http://example.org/a.mp3")});
  link.setText("http://example.org/a.mp3");
  // Counts changes as they happen, so an edit that was later undone would still show.
  int edits = 0;
  QObject::connect(box, &QLineEdit::textChanged, [&] { ++edits; });
  for (const QMimeData* mime : {&text, &html, &link}) {
    EXPECT_FALSE(dragdrop::DeliverDrop(box, *mime)) << mime->formats().join(",").toStdString();
    // The drop itself too, as a source that skips the drag enter would send it.
    QDropEvent drop(QPointF(box->rect().center()), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &drop);
    EXPECT_FALSE(drop.isAccepted());
  }
  EXPECT_EQ(box->text(), "kept");
  EXPECT_EQ(edits, 0);
  EXPECT_TRUE(runtime.events.empty());
}

TEST_F(DropTargetTest, NamesThatAreNotUtf8KeepTheirBytes) {
  auto target = Create(kFilesOnly);
  // The bytes E9 and FF are not valid UTF-8 here, so a name passed through an ordinary Unicode
  // decoding would lose them.
  const std::string latin1 = "/music/caf\xE9 \xFF.mp3";
  struct Row {
    QByteArray uri_list;
    std::vector<std::string> names;
  } rows[] = {
      {"file:///music/caf%E9%20%FF.mp3\r\n", {latin1}},
      // Our own host named, a comment line, a query, the scheme in capitals.
      {"# from a file manager\r\nfile://localhost/music/caf%E9%20%FF.mp3?x=1\r\n"
       "FILE:/music/%E6%AD%8C.mp3\n",
       {latin1, "/music/\xE6\xAD\x8C.mp3"}},
  };
  for (const Row& row : rows) {
    runtime.events.clear();
    QMimeData mime;
    // The raw list is set as bytes, so the comment line, the host and the capital scheme reach the
    // target as written and not tidied up by QUrl.
    mime.setData("text/uri-list", row.uri_list);
    EXPECT_TRUE(dragdrop::DeliverDrop(&window, mime));
    ASSERT_EQ(runtime.events.size(), 1u);
    std::string expected;
    for (const std::string& name : row.names)
      expected += text::FileNameToGbk(name) + (row.names.size() > 1 ? "\r\n" : "");
    EXPECT_EQ(runtime.events[0].text, expected);
    if (row.names.size() == 1) {
      // The conversion must also run backwards to the exact file name, or the file could not be
      // opened from the dropped text. Only a single name is tried, since a list carries line ends
      // too.
      EXPECT_EQ(text::GbkToFileName(runtime.events[0].text), row.names[0]);
    }
  }
  // A list built by the toolkit from such a URL says the same.
  runtime.events.clear();
  QMimeData mime;
  mime.setUrls({QUrl::fromEncoded("file:///music/caf%E9%20%FF.mp3")});
  EXPECT_TRUE(dragdrop::DeliverDrop(&window, mime));
  ASSERT_EQ(runtime.events.size(), 1u);
  EXPECT_EQ(text::GbkToFileName(runtime.events[0].text), latin1);
}

TEST_F(DropTargetTest, DestroyedTargetTakesNoMoreDrops) {
  auto target = Create(kFilesOnly);
  target.reset();
  // Destroying the target also undoes the window's readiness to take drops, which its creation had
  // switched on.
  EXPECT_FALSE(window.acceptDrops());
  EXPECT_FALSE(dragdrop::DeliverDrop(&window, *Files({"/music/a.mp3"})));
  EXPECT_TRUE(runtime.events.empty());
}

// An empty block gives a working target with its kinds off. A block with another version or one
// byte short gives no target, while extra bytes at the end are ignored.
TEST_F(DropTargetTest, SettingsBlock) {
  auto defaults = Create({});
  ASSERT_TRUE(defaults);
  EXPECT_FALSE(dragdrop::DeliverDrop(&window, *Files({"/music/a.mp3"}))) << "all kinds default to off";
  // Released before the next creations, so that this target does not share the window with them.
  defaults.reset();
  EXPECT_FALSE(Create(AcceptBlock(0, 0, 0, 1, 2)));
  EXPECT_FALSE(Create(AcceptBlock(0, 0, 0, 1, 0xFFFFFFFFu)));
  std::vector<uint8_t> cut = kFilesOnly;
  cut.pop_back();
  EXPECT_FALSE(Create(cut));
  std::vector<uint8_t> longer = kFilesOnly;
  longer.push_back(9);
  auto target = Create(longer);
  ASSERT_TRUE(target);
  uint64_t files = 0;
  // Property 3 is the files switch, numbered like its event.
  EXPECT_TRUE(target->ReadProperty(3, rt::kWholeValue, files));
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace testing_rt
