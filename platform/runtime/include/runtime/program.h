// What a program hands the runtime about itself: the program header with its
// library table, and the table of event handlers its window description
// refers to by index.
#pragma once

#include <cstdint>

namespace rt {

// An event handler receives one argument per event argument; an argument
// passed by reference is the address of the raising component's variable.
using EventHandler = void (*)(const uintptr_t* args, int32_t argc);

// Handler references in a window description are indices into this table;
// -1 stands for no handler.
struct HandlerTable {
  const EventHandler* entries = nullptr;
  int32_t count = 0;
};

// Identifiers of the support libraries as a program's library table names them.
inline constexpr const char kCoreLibraryId[] = "core";
inline constexpr const char kDragDropLibraryId[] = "dragdrop";
inline constexpr const char kMultimediaLibraryId[] = "multimedia";

using NoOpLoadFn = uintptr_t (*)(const char* name);
using NoOpReleaseFn = void (*)();

// Thirteen fields followed directly by the library table. Fields that hold an
// address are pointer-sized on this platform; the others keep 32 bits.
struct ProgramHeader {
  uint32_t program_kind = 0;          // kProgramPlain, kProgramDebugTrap or ordinary
  uint32_t reserved = 0;
  uint32_t identifier_counter = 0;
  const HandlerTable* code_base = nullptr;
  const uint8_t* constant_pool = nullptr;
  uint32_t constant_pool_size = 0;
  const uint8_t* description = nullptr;
  uint32_t description_size = 0;
  uint32_t library_count = 0;
  const char* const* library_table = nullptr;  // points at `libraries`
  uint32_t dll_command_count = 0;
  const char* const* dll_files = nullptr;
  const char* const* dll_routines = nullptr;
  const char* libraries[3] = {};
};

}  // namespace rt
