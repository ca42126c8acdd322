// The platform's start-up: the application object, the support libraries and
// the program's start routine; the exit status is the quit message's value.
#include "app/platform.h"
#include "app/startup.h"
#include "player/program.h"
#include "runtime/host.h"

namespace {

int32_t RuntimeInitInstance() {
  rt::host::SetProgramDirectory(QCoreApplication::applicationDirPath().toStdString());
  app::InstallPlatform();
  return player::ProgramStart();
}

}  // namespace

int main(int argc, char** argv) {
  const std::unique_ptr<QApplication> application = app::OpenApplication(argc, argv);
  if (application == nullptr) return 1;
  RuntimeInitInstance();  // its result is not the exit status
  return rt::host::Shutdown();
}
