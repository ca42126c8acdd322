// The platform's start-up: the application object, the support libraries and
// the program's start routine; the exit status is the quit message's value.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/platform.h"
#include "player/program.h"
#include "runtime/host.h"

namespace {

bool HaveDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != 0) return true;
  }
  return false;
}

int32_t RuntimeInitInstance() {
  rt::host::SetProgramDirectory(QCoreApplication::applicationDirPath().toStdString());
  app::InstallPlatform();
  return player::ProgramStart();
}

}  // namespace

int main(int argc, char** argv) {
  if (!HaveDisplay()) {
    std::fprintf(stderr,
                 "zorvak: no display: neither DISPLAY nor WAYLAND_DISPLAY is set. Start it from a desktop "
                 "session, or set QT_QPA_PLATFORM (for example offscreen).\n");
    return 1;
  }
  QApplication app(argc, argv);
  RuntimeInitInstance();  // its result is not the exit status
  return rt::host::Shutdown();
}
