// What the platform's start-up sets up before the program's start routine
// runs: the database-provider slot, the three support libraries and the
// program itself. Shared by the executable, its tests and its benchmarks.
#pragma once

namespace app {

void InstallPlatform();

}  // namespace app
