// The fatal runtime error: dispatch stops, the error box, a shutdown without
// exit routines, exit status 255.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "runtime/codes.h"
#include "state.h"

namespace rt::host {
namespace {

// Reports a fatal runtime error and ends the process. FatalError shows the message, then tears
// down windows, libraries and held resources in that order, and leaves through _Exit unless the
// test hook throws first. The shared state holds the re-entry mark and the dismissal delay, where
// a value of 0 or more set in code wins over the environment variable.
int DismissDelayMs() {
  const auto& s = detail::S();
  if (s.error_box_dismiss_ms >= 0) return s.error_box_dismiss_ms;
  if (const char* env = std::getenv("ZORVAK_ERROR_BOX_DISMISS_MS")) return std::atoi(env);
  return 0;
}

void ShowErrorBox(const char* message) {
  // Widgets need a QApplication; with none, or just a QCoreApplication, the message goes to
  // stderr.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    std::fprintf(stderr, "fatal runtime error: %s\n", message);
    return;
  }
  QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), QString::fromUtf8(message),
                  QMessageBox::Ok);
  if (const int delay_ms = DismissDelayMs(); delay_ms > 0) {
    // Passing the box as context cancels the timer if the box is destroyed first, so the captured
    // reference cannot dangle.
    QTimer::singleShot(delay_ms, &box, [&box] {
      std::fprintf(stderr, "error box dismissed: visible=%d modal=%d caption=%s text=%s\n",
                   box.isVisible() ? 1 : 0, box.isModal() ? 1 : 0,
                   box.windowTitle().toUtf8().constData(), box.text().toUtf8().constData());
      box.done(QMessageBox::Ok);
    });
  }
  box.exec();
}

FatalExitHook g_exit_hook = nullptr;

}  // namespace

void SetFatalExitHookForTesting(FatalExitHook hook) { g_exit_hook = hook; }

void SetErrorBoxAutoDismiss(int delay_ms) { detail::S().error_box_dismiss_ms = delay_ms; }

void FatalError(const char* message) {
  auto& s = detail::S();
  if (s.reporting_fatal) std::_Exit(255);  // a second failure while reporting the first
  s.reporting_fatal = true;
  ShowErrorBox(message);
  s.exit_routines.clear();
  s.shutting_down = true;
  detail::DestroyAllWindows();
  detail::EndLibraries();
  detail::ReleaseHeldResources();
  if (g_exit_hook != nullptr) g_exit_hook(message);
  if (s.program != nullptr && s.program->program_kind == kProgramDebugTrap) std::raise(SIGTRAP);
  // _Exit does not flush stdio buffers, so pending output would be lost without these calls.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(255);
}

}  // namespace rt::host
