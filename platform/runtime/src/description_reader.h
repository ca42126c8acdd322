// Reads a stored window description into the runtime's working copy; every
// read is bounds-checked and an overrun is reported, never passed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/program.h"

namespace rt::desc {

struct Binding {
  int32_t event = 0;
  int32_t handler_ref = -1;
  EventHandler handler = nullptr;  // set when resolved; null: none
};

struct Record {
  uint32_t type = 0;
  uint32_t binding_link = 0;
  std::string name;
  int32_t left = 0, top = 0, width = 0, height = 0;
  uint32_t container = 0;
  std::vector<uint32_t> children;
  std::vector<uint8_t> cursor_data;
  std::string tag;
  uint32_t flags = 0;
  int32_t tab_order = 0;
  std::vector<Binding> bindings;  // a menu item's one reference sits here as event 0
  std::vector<uint8_t> block;
  bool menu_item = false;
  std::string caption;
};

inline constexpr uint32_t kFlagVisible = 1;
inline constexpr uint32_t kFlagDisabled = 2;
inline constexpr uint32_t kFlagTabStop = 4;

struct Unit {
  uint32_t id = 0;
  Record record;
};

struct Window {
  uint32_t form = 0;
  uint32_t header_word0 = 0, header_word1 = 0;
  std::string header_text0, header_text1;
  std::vector<Unit> units;
};

struct Description {
  std::vector<Window> windows;
};

struct ReadResult {
  bool ok = false;
  std::string error;  // where the read failed
  Description description;
};

ReadResult Read(const uint8_t* data, size_t size);

// Empty when every reference lies in the table; else what is wrong.
std::string ResolveHandlers(Description& description, const HandlerTable* table);

bool IsValidId(uint32_t id);
bool IsMenuItem(uint32_t id);
// First entry carrying the id; null for an invalid or absent one.
Window* FindWindow(Description& description, uint32_t form);
int FindUnit(const Window& window, uint32_t unit);  // table index or -1
// Index 0, then N-1 down to 1, menu items skipped.
std::vector<int> CreationOrder(const Window& window);
// The handler of event `event` of unit `index`, links followed; null: none.
// `circular` is set when the links go round without end.
EventHandler FindHandler(const Window& window, int index, int32_t event, bool& circular);

}  // namespace rt::desc
