// The runtime as the platform's start-up and the tests drive it: libraries,
// the program, optional-module slots, shutdown, the fatal-error path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/library.h"
#include "runtime/program.h"

namespace rt::host {

// Registered libraries are found by the id strings of the program's library table.
void RegisterLibrary(const LibraryRecord& library);
// The program InitRuntime reads; it must outlive the runtime's use of it.
void SetProgram(const ProgramHeader* header);
// Made the working directory during InitRuntime.
void SetProgramDirectory(std::string directory);

enum class ModuleSlot { kPlayer = 0, kDatabaseProvider = 1, kSpare = 2 };
void InstallModuleSlot(ModuleSlot slot, NoOpLoadFn load, NoOpLoadFn look_up, NoOpReleaseFn release);
// The first look-up in a slot runs its load routine once; 0: nothing found.
uintptr_t LookUpModuleRoutine(ModuleSlot slot, const char* name);

// Runs after the start routine has returned; a second call finds empty lists.
// Gives the value the quit message carried (0 when none was posted).
int Shutdown();

[[noreturn]] void FatalError(const char* message);

// For in-process test and fuzz harnesses: called where the fatal path would
// end the process, once the error is reported and the runtime is shut down.
// The hook must not return (it throws back to the harness, which then calls
// Reset); if it does, the process ends as usual. Null restores that.
using FatalExitHook = void (*)(const char* message);
void SetFatalExitHookForTesting(FatalExitHook hook);

// Blocks handed out by the runtime's heap and not yet released.
size_t LiveBlocks();
// Live windows of the program.
size_t LiveWindows();
// Dismisses the error box this many milliseconds after it is shown (0: the
// user must close it). Also set by the environment variable
// ZORVAK_ERROR_BOX_DISMISS_MS; a dismissed box is reported on stderr.
void SetErrorBoxAutoDismiss(int delay_ms);

// Back to the state before start-up: libraries, program, lists, windows.
// For tests that run several programs in one process.
void Reset();

}  // namespace rt::host
