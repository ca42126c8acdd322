// The real program for the handlers' tests.
#include "program_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/platform.h"
#include "core/dialog_hook.h"
#include "dragdrop/deliver.h"
#include "mci/mci.h"
#include "runtime/host.h"
#include "test_support/runtime_dir.h"
#include "text/gbk.h"

namespace handlers_test {
namespace {

// Makes the test audio once per process, then starts, drives and shuts down the real program
// around each test. SetUp resets the runtime, loads the start window, picks it out of Qt's
// top-level widgets and only then observes commands; TearDown detaches the observer and the dialog
// hook before it closes the window and stops the runtime. Clicks and dialogs go through the
// widgets, properties are read through the runtime, and observed texts gather in sent_ until
// Sent() rewrites and empties them. Waits run the event loop, because the program's ticks need it.
void Run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::string MakeTone(const std::string& dir, const std::string& name, int length_ms) {
  const std::string wav = dir + "/" + name + ".wav";
  const std::string mp3 = dir + "/" + name;
  // The length is given in samples: 3500 ms becomes 3500 * 44100 / 1000 = 154350. The single
  // quotes keep a name with a space in one argument.
  Run("sox -q -V1 -r 44100 -n -c 1 -b 16 '" + wav + "' synth " +
      std::to_string(length_ms * 44100L / 1000) + "s sine 440 vol 0.5");
  Run("lame --quiet -b 64 '" + wav + "' '" + mp3 + "'");
  return mp3;
}

// Waits in the event loop, so ticks and the dialog's loop go on.
template <typename Done>
bool WaitUntil(Done done, int timeout_ms = 3000) {
  QElapsedTimer clock;
  clock.start();
  // The condition is tested before the clock, so one that already holds returns at once without
  // running events.
  while (!done()) {
    if (clock.elapsed() > timeout_ms) return false;
    QTest::qWait(10);
  }
  return true;
}

}  // namespace

const Media& Files() {
  static const Media media = [] {
    Media m;
    // Static, so that the exit handler can use it without a capture. mkdtemp writes the unique
    // suffix into this buffer.
    static std::string dir = (std::filesystem::temp_directory_path() / "handlers-XXXXXX").string();
    EXPECT_NE(mkdtemp(dir.data()), nullptr);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    m.mp3 = MakeTone(dir, "\xE6\xAD\x8C tone.mp3", 10000);  // "歌 tone.mp3"
    m.other_mp3 = MakeTone(dir, "OTHER.MP3", 10000);
    m.short_mp3 = MakeTone(dir, "short.mp3", 3500);
    m.garbage = dir + "/garbage.mp3";
    std::ofstream(m.garbage) << std::string(4096, 'z');
    m.folder = dir + "/folder.mp3";
    // A folder with an .mp3 name, so the extension alone cannot give it away.
    std::filesystem::create_directory(m.folder);
    return m;
  }();
  return media;
}

void Program::SetUp() {
  ASSERT_NE(qApp, nullptr);
  Files();
  rt::host::Reset();
  app::InstallPlatform();
  rt::NotifyRuntime(rt::kNotifyInitRuntime);
  rt::LoadStartWindow(player::kMainWindow);
  // The main window is recognised by being visible with exactly four push buttons. Adding or
  // removing a button there makes the assertion below fail.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->findChildren<QPushButton*>().size() == 4) window_ = w;
  }
  ASSERT_NE(window_, nullptr);
  slider_ = window_->findChild<QSlider*>();
  ASSERT_NE(slider_, nullptr);
  // Attached after loading, so texts sent during startup are not recorded. The error code is
  // ignored: failed commands count as sent.
  mci::SetCommandObserver([this](std::string_view text, mci::ErrorCode) { sent_.emplace_back(text); });
}

void Program::TearDown() {
  // The observer holds this fixture's pointer, so it goes before closing the window can send more
  // commands.
  mci::SetCommandObserver({});
  core::SetDialogShownHook({});
  if (window_ != nullptr) window_->close();
  QTest::qWait(0);
  rt::host::Shutdown();
  rt::host::Reset();
}

void Program::Click(const char* caption_utf8) {
  for (QPushButton* button : window_->findChildren<QPushButton*>()) {
    if (button->text() == QString::fromUtf8(caption_utf8)) {
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  }
  ADD_FAILURE() << "no button " << caption_utf8;
}

void Program::Open(const std::function<void(QFileDialog&)>& choose) {
  bool shown = false;
  // The hook refers to locals of this call, so it is cleared again before returning. It has to be
  // in place before the click, which brings up the dialog.
  core::SetDialogShownHook([&](QFileDialog& dialog) {
    shown = true;
    choose(dialog);
  });
  Click("\xE6\x89\x93\xE5\xBC\x80");  // 打开
  core::SetDialogShownHook({});
  EXPECT_TRUE(shown);
}

std::string Program::OpenFile(const std::string& path_utf8) {
  std::string offered;
  Open([&](QFileDialog& dialog) {
    // Read before selectFile, which replaces the initial name in the edit.
    if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit")) offered = edit->text().toStdString();
    dialog.selectFile(QString::fromStdString(path_utf8));
    // QFileDialog's accept is protected, QDialog's is public; the virtual call still reaches the
    // file dialog's own version.
    static_cast<QDialog&>(dialog).accept();
  });
  return offered;
}

bool Program::Drop(const QMimeData& data) { return dragdrop::DeliverDrop(window_, data); }

std::string Program::ReadText(rt::UnitId unit, rt::PropertyIndex index) {
  // The text is copied before its block is freed. Null and empty both come back as "".
  const uint64_t value = rt::ReadControlProperty(player::kMainWindow, unit, index, rt::kWholeValue);
  const char* text = rt::AsText(value);
  std::string out = text != nullptr ? text : "";
  rt::FreeMemory(rt::AsText(value));
  return out;
}

int32_t Program::ReadInt(rt::UnitId unit, rt::PropertyIndex index) {
  return rt::LowInt(rt::ReadControlProperty(player::kMainWindow, unit, index, rt::kWholeValue));
}

std::string Program::StateAtNextTick() {
  // Mark the box, then wait for a tick to write over the mark.
  rt::WriteControlProperty(player::kMainWindow, player::kStateBox, 8, rt::kWholeValue,
                           rt::TextValue("\x01"));
  // On a timeout the mark is still there and gets returned, so the caller's comparison fails.
  WaitUntil([&] { return ReadText(player::kStateBox, 8) != "\x01"; });
  return ReadText(player::kStateBox, 8);
}

bool Program::WaitForState(const char* utf8) {
  const std::string gbk = text::Utf8ToGbk(utf8);
  return WaitUntil([&] { return ReadText(player::kStateBox, 8) == gbk; });
}

std::vector<std::string> Program::Sent() {
  std::vector<std::string> out;
  for (const std::string& text : sent_) {
    // Every text names the alias second, except an open, which names it last.
    std::string alias;
    if (text.rfind("open ", 0) == 0) {
      alias = text.substr(text.rfind(' ') + 1);
    } else {
      const size_t first = text.find(' ');
      // For a text such as "play x" there is no second space; the count is then huge and substr
      // stops at the end.
      alias = text.substr(first + 1, text.find(' ', first + 1) - first - 1);
    }
    std::string shown = text;
    for (size_t at = shown.find(alias); at != std::string::npos; at = shown.find(alias, at + 2)) {
      // Only a whole word is replaced, so an alias that happens to occur inside a path stays.
      // Stepping by 2 passes over the inserted "%s".
      if ((at + alias.size() == shown.size() || shown[at + alias.size()] == ' ') && shown[at - 1] == ' ') {
        shown.replace(at, alias.size(), "%s");
      }
    }
    if (shown == "status %s mode" || shown == "status %s position") continue;
    out.push_back(shown);
  }
  sent_.clear();
  return out;
}

}  // namespace handlers_test

// The application object lives on main's stack: Qt's own globals must outlive it.
int main(int argc, char** argv) {
  // Listing the tests at build time runs without the tests' environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The media layer plays into a clocked fake sink unless a test names a
  // server's; the automatic output refuses a machine with no sound.
  setenv("ZORVAK_AUDIO_SINK", "fakesink sync=true", 0);
  test_support::UsePrivateRuntimeDir();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
