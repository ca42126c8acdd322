// The platform's start-up, before the program's start routine.
#include "app/platform.h"

#include "core/library.h"
#include "dragdrop/library.h"
#include "multimedia/library.h"
#include "player/program.h"
#include "runtime/host.h"

namespace app {

// The executable calls this once, but the start-up benchmark calls it again after each
// rt::host::Reset(), so every registration here has to stand being repeated. The libraries are
// registered before the program is set.
void InstallPlatform() {
  rt::host::InstallModuleSlot(rt::host::ModuleSlot::kDatabaseProvider, player::NoOpLoad, player::NoOpLoad,
                              player::NoOpRelease);
  rt::host::RegisterLibrary(core::CoreLibrary());
  rt::host::RegisterLibrary(dragdrop::DragDropLibrary());
  rt::host::RegisterLibrary(multimedia::MultimediaLibrary());
  rt::host::SetProgram(&player::Header());
}

}  // namespace app
