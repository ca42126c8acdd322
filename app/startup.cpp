// Opening the application object: the display check, and the toolkit's own
// translations so its dialogs follow the desktop's language.
#include "app/startup.h"

#include <unistd.h>

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace app {

const char kNoDisplayMessage[] =
    "zorvak: no display to show the window on: start it from a desktop session (DISPLAY or "
    "WAYLAND_DISPLAY naming a running display), or set QT_QPA_PLATFORM (for example offscreen).";

namespace {

constexpr char kNoShmVariable[] = "QT_XCB_NO_MITSHM";

bool DisplayNamed() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != 0) return true;
  }
  return false;
}

void SayNoDisplay() {
  std::fprintf(stderr, "%s\n", kNoDisplayMessage);
  std::fflush(stderr);
}

// The toolkit's messages while the application object opens. When its display
// plugin fails, the toolkit reports it in several lines and then aborts; held
// back, they give way to one line and status 1. Otherwise they are passed on.
struct Held {
  QtMsgType type;
  std::string file, function, category;
  int line;
  QString text;
};
std::mutex held_lock;
std::vector<Held> held;
QtMessageHandler passed_on = nullptr;

void PassOnHeld() {
  std::vector<Held> messages;
  {
    std::lock_guard lock(held_lock);
    messages.swap(held);
  }
  for (const Held& m : messages) {
    const QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                     m.function.empty() ? nullptr : m.function.c_str(),
                                     m.category.empty() ? nullptr : m.category.c_str());
    passed_on(m.type, context, m.text);
  }
}

void HoldWhileOpening(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // The application object is half made and cannot be unwound: end here,
    // with neither the abort's core dump nor the leak check of a torn state.
    if (text.contains(QLatin1String("no Qt platform plugin could be initialized"))) {
      SayNoDisplay();
    } else {
      PassOnHeld();
      std::fprintf(stderr, "zorvak: %s\n", qPrintable(text));
      std::fflush(stderr);
    }
    _exit(1);
  }
  std::lock_guard lock(held_lock);
  held.push_back({type, context.file != nullptr ? context.file : "",
                  context.function != nullptr ? context.function : "",
                  context.category != nullptr ? context.category : "", context.line, text});
}

}  // namespace

bool LoadToolkitTranslations(QCoreApplication& application) {
  auto* translator = new QTranslator(&application);
  // QLocale() is the system locale: LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator)) {
    return true;
  }
  delete translator;
  return false;
}

std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv) {
  if (!DisplayNamed()) {
    SayNoDisplay();
    return nullptr;
  }
  // On X, a repaint through a shared-memory image waits for the server to be
  // done with it: a round trip and two wake-ups for every caret blink. This
  // window's repaints are a few kilobytes, cheaper sent over the connection.
  // The toolkit reads the switch once, while the application object opens.
  const bool shm_switch_ours = !qEnvironmentVariableIsSet(kNoShmVariable);
  if (shm_switch_ours) qputenv(kNoShmVariable, "1");
  passed_on = qInstallMessageHandler(HoldWhileOpening);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(passed_on);
  if (shm_switch_ours) qunsetenv(kNoShmVariable);
  PassOnHeld();
  LoadToolkitTranslations(*application);
  return application;
}

}  // namespace app
