// The runtime as the support libraries see it: what a library supplies (its
// component types and commands) and the services the runtime offers them.
// Not part of what a program may include.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/codes.h"
#include "runtime/runtime.h"

class QWidget;

namespace rt {

struct RuntimeServices;

// State flags of a component type.
inline constexpr uint32_t kTypeNoFace = 0x8000;   // created hidden, never focused
inline constexpr uint32_t kTypeHasEvents = 0x40;  // events can reach handlers

struct CreateArgs {
  const uint8_t* block = nullptr;  // the ComponentDataBlock, null when empty
  int32_t block_size = 0;
  int32_t left = 0, top = 0, width = 0, height = 0;
  FormId form = 0;
  UnitId unit = 0;
  QWidget* parent = nullptr;  // the window, for a control; null for the window itself
  bool visible = false;       // after the hidden rule
  bool disabled = false;
  bool tab_stop = false;
  const RuntimeServices* services = nullptr;  // the same table the library was started with
};

// A live unit. Own property numbers count from 0 (PropertyIndex minus
// kFirstOwnProperty); the common properties below it are the runtime's.
class Unit {
 public:
  virtual ~Unit() = default;
  // The unit's face, or null for a component without one.
  virtual QWidget* widget() { return nullptr; }
  // False: no such property. Texts follow the read and write rules of runtime.h.
  virtual bool ReadProperty(int32_t own_index, int32_t member, uint64_t& value) = 0;
  virtual bool WriteProperty(int32_t own_index, int32_t member, uint64_t value) = 0;
};

// Gives the live unit, or null when the settings cannot be read.
using CreateRoutine = Unit* (*)(const CreateArgs& args);

struct DataTypeRecord {
  const char* chinese_name = "";  // GBK
  const char* english_name = "";
  uint32_t state_flags = 0;
  CreateRoutine create = nullptr;
};

// A command: result is zeroed by the runtime before the call.
using CommandRoutine = void (*)(ValueRecord& result, int32_t argc, const ValueRecord* args);

// Services handed to each library when it is told to start.
struct RuntimeServices {
  // Calls the handler bound to the event, if any; returns once it has run.
  void (*raise_event)(FormId form, UnitId unit, int32_t event, int32_t argc,
                      const EventArgRecord* args) = nullptr;
  // Runtime-heap copy of a text (zero-terminated); an exhausted heap is fatal.
  char* (*alloc_text)(const char* text, size_t length) = nullptr;
  void (*free_memory)(void* block) = nullptr;
  // Never returns. (No [[noreturn]]: standard C++ allows it on functions only.)
  void (*fatal_error)(const char* message) = nullptr;
  // The live unit of a UnitRef's value, or null.
  Unit* (*find_unit)(uint64_t unit_ref) = nullptr;
  uint32_t (*program_kind)() = nullptr;
  // A window's own unit reports that its window has closed; the runtime then
  // destroys the window with its units (later, from the message loop).
  void (*window_closed)(FormId form) = nullptr;
  // The runtime's hidden owner window, for windows kept out of the task bar.
  QWidget* (*owner_window)() = nullptr;
};

// A window's own unit, beyond the properties of every unit.
class WindowFace : public Unit {
 public:
  // Every control is in place; show the window by its start state.
  virtual void ShowByStartState() = 0;
  // Tab-stop units without the no-face flag, in keyboard order; the window
  // skips those hidden or disabled when a key is pressed.
  virtual void SetTabOrder(std::vector<QWidget*> order) = 0;
};

inline constexpr int32_t kLibraryStart = 1;
inline constexpr int32_t kLibraryEnd = 2;

struct LibraryRecord {
  const char* id = "";  // matched against a program's library table
  const DataTypeRecord* types = nullptr;
  int32_t type_count = 0;
  const CommandRoutine* commands = nullptr;
  int32_t command_count = 0;
  // kLibraryStart with the services, kLibraryEnd with null.
  void (*notify)(int32_t code, const RuntimeServices* services) = nullptr;
};

}  // namespace rt
