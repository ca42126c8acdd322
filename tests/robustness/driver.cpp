// The real program for the robustness tests, and the process figures they check.
#include "driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <glib.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "app/platform.h"
#include "dragdrop/deliver.h"
#include "mci/mci.h"
#include "player/program.h"
#include "runtime/host.h"
#include "test_support/runtime_dir.h"
#include "text/gbk.h"

namespace robustness {
namespace {

// Runs the program inside the test process and gives the tests a way to act on it and figures to
// compare. Drops and clicks are timed around direct calls, while timer ticks need a turning event
// loop, which Pump supplies. Results come back through the text of the state box, stored as GBK
// and converted for the tests. The log counters belong to the process, the tick counter to one
// Driver.
constexpr rt::PropertyIndex kEditContent = 8;
constexpr rt::PropertyIndex kTimerInterval = 8;

// Atomic because GLib calls the handler on whichever thread logs, and media pipelines run threads
// of their own.
std::atomic<int64_t> criticals{0};
std::atomic<int64_t> warnings{0};

void CountingLogHandler(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  // The level is a set of bits that may carry flags beside the severity, so it is masked, not
  // compared.
  if ((level & G_LOG_LEVEL_CRITICAL) != 0) ++criticals;
  if ((level & G_LOG_LEVEL_WARNING) != 0) ++warnings;
  g_log_default_handler(domain, level, message, data);
}

std::string ReadStateGbk() {
  const uint64_t value =
      rt::ReadControlProperty(player::kMainWindow, player::kStateBox, kEditContent, rt::kWholeValue);
  const char* text = rt::AsText(value);
  // Copied before the runtime's block is freed below; a null text reads as empty.
  std::string out = text != nullptr ? text : "";
  rt::FreeMemory(rt::AsText(value));
  return out;
}

}  // namespace

// Kept to the process end, past every pipeline that may still talk to it; the
// server dies with the process and its folder goes at exit.
const test_support::PulseServer& Sound() {
  static test_support::PulseServer* server = nullptr;
  if (server == nullptr) {
    server = new test_support::PulseServer;
    std::atexit([] { server->RemoveFolder(); });
  }
  return *server;
}

Driver::Driver() {
  // A sink given from outside wins and no server is started. Otherwise the first Driver sets the
  // variable and later ones skip this block, sharing that server. If the server is not running,
  // window_ stays null and started() reports false.
  if (std::getenv("ZORVAK_AUDIO_SINK") == nullptr) {
    if (!Sound().running()) return;
    setenv("ZORVAK_AUDIO_SINK", Sound().GstSinkDescription().c_str(), 1);
  }
  rt::host::Reset();
  app::InstallPlatform();
  rt::NotifyRuntime(rt::kNotifyInitRuntime);
  rt::LoadStartWindow(player::kMainWindow);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // The player's window is recognised as the visible one with exactly four push buttons.
    if (w->isVisible() && w->findChildren<QPushButton*>().size() == 4) window_ = w;
  }
  // The observer shares ownership of the counter, so it never depends on the Driver's own
  // lifetime.
  std::shared_ptr<int64_t> ticks = ticks_;
  mci::SetCommandObserver([ticks](std::string_view text, mci::ErrorCode) {
    // Counts commands that start with "status " and end with " mode". The error code is ignored,
    // so ticks are counted even when no file is open.
    if (text.rfind("status ", 0) == 0 && text.size() > 5 && text.substr(text.size() - 5) == " mode") ++*ticks;
  });
}

Driver::~Driver() {
  // The observer goes first so that closing adds no ticks; pending events then run before the
  // runtime is shut down.
  mci::SetCommandObserver({});
  if (window_ != nullptr) window_->close();
  QTest::qWait(0);
  rt::host::Shutdown();
  rt::host::Reset();
}

int64_t Driver::Drop(const std::string& path) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  QElapsedTimer clock;
  clock.start();
  const bool accepted = dragdrop::DeliverDrop(window_, data);
  const int64_t ms = clock.elapsed();
  return accepted ? ms : -1;
}

int64_t Driver::Click(const char* caption_utf8) {
  // The caption must match exactly; without a match the result is -1.
  for (QPushButton* button : window_->findChildren<QPushButton*>()) {
    if (button->text() == QString::fromUtf8(caption_utf8)) {
      QElapsedTimer clock;
      clock.start();
      QTest::mouseClick(button, Qt::LeftButton);
      return clock.elapsed();
    }
  }
  return -1;
}

// A plain event loop: QTest::qWait sleeps 10 ms between its turns.
void Driver::Pump(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

std::string Driver::State() { return text::GbkToUtf8(ReadStateGbk()); }

std::string Driver::StateAtNextTick(int timeout_ms) {
  // No state reads as this mark, so any other text must have been written afterwards. On a timeout
  // the mark stays, and the result equals none of the known states.
  rt::WriteControlProperty(player::kMainWindow, player::kStateBox, kEditContent, rt::kWholeValue,
                           rt::TextValue("\x01"));
  QElapsedTimer clock;
  clock.start();
  while (ReadStateGbk() == "\x01" && clock.elapsed() < timeout_ms) Pump(5);
  return State();
}

void Driver::SetTickInterval(int ms) {
  rt::WriteControlProperty(player::kMainWindow, player::kTimer, kTimerInterval, rt::kWholeValue,
                           rt::IntValue(ms));
}

size_t OpenFds() {
  size_t n = 0;
  // The count includes the descriptor the iteration itself opens; that one is there on every call
  // and cancels out in a difference.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

int64_t ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  int64_t size_pages = 0;
  int64_t resident_pages = 0;
  statm >> size_pages >> resident_pages;
  // The figures are in pages: with 4096-byte pages the factor is 4, so 2500 pages are 10000 KB.
  return resident_pages * (sysconf(_SC_PAGESIZE) / 1024);
}

int64_t ResidentKbTrimmed() {
  malloc_trim(0);
  return ResidentKb();
}

int64_t Criticals() { return criticals; }
int64_t Warnings() { return warnings; }

}  // namespace robustness

// The application object lives on main's stack: Qt's own globals must outlive it.
int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform when built; the final 0 keeps a value
  // that is already set.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  g_log_set_default_handler(robustness::CountingLogHandler, nullptr);
  test_support::UsePrivateRuntimeDir();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
