// The runtime's one state record, shared by its source files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "description_reader.h"
#include "runtime/host.h"

class QWidget;

namespace rt::detail {

struct ModuleSlotState {
  NoOpLoadFn load = nullptr;
  NoOpLoadFn look_up = nullptr;
  NoOpReleaseFn release = nullptr;
  bool load_tried = false;
  bool loaded = false;
};

struct LiveWindow {
  uint32_t form = 0;
  // Indexed like the window's unit table; null where no unit lives.
  std::vector<std::unique_ptr<Unit>> units;
  std::vector<int> creation_order;
  bool closing = false;
};

struct State {
  std::vector<const LibraryRecord*> registry;
  const ProgramHeader* program = nullptr;
  std::string program_directory;
  ModuleSlotState module_slots[3];

  bool initialised = false;
  const uint8_t* pool = nullptr;
  size_t pool_size = 0;
  std::vector<const LibraryRecord*> libraries;  // the program's table order
  std::vector<bool> started;
  desc::Description description;
  std::vector<ExitRoutineFn> exit_routines;
  std::vector<LiveWindow> windows;
  QWidget* owner_window = nullptr;

  bool loop_flag = false;
  bool creating = false;
  bool shutting_down = false;
  bool reporting_fatal = false;
  int quit_value = 0;
  int error_box_dismiss_ms = -1;  // -1: not set by the host
};

State& S();
const RuntimeServices& Services();
char* AllocText(const char* text, size_t length);
[[noreturn]] void Fatal(const std::string& message);
std::string Hex(uint32_t v);
bool IsNoFace(const desc::Record& record);
LiveWindow* FindLive(FormId form);
void EndLibraries();
void DestroyAllWindows();
void ReleaseHeldResources();

}  // namespace rt::detail
