// Component types and libraries of the tests' own, standing in for the
// support libraries: they log what the runtime asks of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/description_format.h"
#include "runtime/host.h"

namespace testlib {

// What the test types saw, in order: "create <id hex>", "destroy <id hex>", ...
std::vector<std::string>& Log();
std::string Hex(uint32_t v);

// When set, faced test types raise their event 0 from their create routine.
bool& RaiseDuringCreate();

// The CreateArgs of every unit created, in creation order.
std::vector<rt::CreateArgs>& Created();

// Libraries "core", "dragdrop" and "multimedia" with as many types as the
// program's type codes need: index 0 of "core" is the real window component,
// 0x8000 types are no-face ones (with a widget, to show the runtime hides it),
// the others line edits. A type whose own property 0 is an integer.
const rt::LibraryRecord& Core();
const rt::LibraryRecord& DragDrop();
const rt::LibraryRecord& Multimedia();
void RegisterAll();

// A program around a description: the header points into this object.
struct Program {
  rt::fmt::ByteVec description;
  std::vector<rt::EventHandler> handlers;
  rt::HandlerTable table{};
  rt::ProgramHeader header{};
  std::vector<uint8_t> pool = std::vector<uint8_t>(58, 0);

  explicit Program(rt::fmt::ByteVec bytes, std::vector<rt::EventHandler> handler_list = {},
                   uint32_t kind = 3);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
};

// Reset, register the test libraries, set the program, InitRuntime.
void Start(const Program& program);

// A window record at 0,0 with an empty settings block unless given.
rt::fmt::UnitRecord WindowRecord(rt::fmt::ByteVec block = {});
rt::fmt::UnitRecord ControlRecord(uint32_t type, uint32_t flags, int32_t tab_order = 0);

inline constexpr uint32_t kFacedType = 0x00010005;
inline constexpr uint32_t kNoFaceType = 0x0001001F;
inline constexpr uint32_t kDropType = 0x00020001;

}  // namespace testlib
