// Property reads and writes by index, and command calls, for the program.
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "runtime/codes.h"
#include "state.h"

namespace rt {

using detail::S;

namespace {

// Joins a unit's two sides: its entry in the stored description, which FindTarget sets before it
// returns, and the running object made from it, which is null while the window is not loaded.
struct Target {
  desc::Unit* unit = nullptr;
  Unit* live = nullptr;
  bool is_window = false;
};

// An unknown window or unit ends the program here, so callers use unit without a test. The live
// side is optional and must be tested.
Target FindTarget(FormId form, UnitId unit) {
  auto& s = S();
  desc::Window* window = desc::FindWindow(s.description, form);
  if (window == nullptr) detail::Fatal("There is no window " + detail::Hex(form) + ".");
  const int index = desc::FindUnit(*window, unit);
  if (index < 0) detail::Fatal("The window " + detail::Hex(form) + " has no unit " + detail::Hex(unit) + ".");
  Target t;
  t.unit = &window->units[static_cast<size_t>(index)];
  t.is_window = index == 0;
  // The live window's units share the description's unit table order, so one index serves both.
  if (detail::LiveWindow* live = detail::FindLive(form)) t.live = live->units[static_cast<size_t>(index)].get();
  return t;
}

// Empty text becomes 0 with no allocation. Other text becomes a new runtime block that stays
// counted until FreeMemory gets it.
uint64_t TextCopy(const std::string& text) {
  return text.empty() ? 0 : TextValue(detail::AllocText(text.data(), text.size()));
}

}  // namespace

// Indices from kFirstOwnProperty up go to the live unit, rebased to start at 0. Lower ones are
// answered from the widget if there is one, otherwise from the stored record. Anything unanswered
// reads 0.
uint64_t ReadControlProperty(FormId form, UnitId unit, PropertyIndex index, int32_t member) {
  Target t = FindTarget(form, unit);
  desc::Record& r = t.unit->record;
  if (index >= kFirstOwnProperty) {
    uint64_t value = 0;
    if (t.live != nullptr && t.live->ReadProperty(index - kFirstOwnProperty, member, value)) return value;
    return 0;
  }
  QWidget* w = t.live != nullptr ? t.live->widget() : nullptr;
  QRect rect(r.left, r.top, r.width, r.height);
  if (w != nullptr) rect = t.is_window ? w->frameGeometry() : w->geometry();
  const bool no_face = detail::IsNoFace(r);
  switch (index) {
    case prop::kLeft: return IntValue(rect.x());
    case prop::kTop: return IntValue(rect.y());
    case prop::kWidth: return IntValue(rect.width());
    case prop::kHeight: return IntValue(rect.height());
    case prop::kTag: return TextCopy(r.tag);
    case prop::kVisible:
      // isHidden tells only of the widget itself, so a control inside a hidden parent can still
      // read 1. isEnabled, used for kDisabled, also takes in disabled parents.
      if (w != nullptr) return IntValue(w->isHidden() ? 0 : 1);
      return IntValue(!no_face && (r.flags & desc::kFlagVisible) != 0 ? 1 : 0);
    case prop::kDisabled:
      if (w != nullptr) return IntValue(w->isEnabled() ? 0 : 1);
      return IntValue(!no_face && (r.flags & desc::kFlagDisabled) != 0 ? 1 : 0);
    case prop::kCursor: {
      uint32_t first = 0;
      // Copies at most four bytes. Shorter data leaves the remaining bytes of first at zero, and
      // no data gives 0.
      std::memcpy(&first, r.cursor_data.data(), std::min<size_t>(4, r.cursor_data.size()));
      return IntValue(static_cast<int32_t>(first));
    }
    default: return 0;
  }
}

// Common properties go into the record first and then to the widget, so a value set before the
// window is loaded is used at its creation. A component's own property has no such store: without
// a live unit the write is dropped.
void WriteControlProperty(FormId form, UnitId unit, PropertyIndex index, int32_t member, uint64_t value) {
  Target t = FindTarget(form, unit);
  desc::Record& r = t.unit->record;
  if (index >= kFirstOwnProperty) {
    if (t.live != nullptr) t.live->WriteProperty(index - kFirstOwnProperty, member, value);
    return;
  }
  QWidget* w = t.live != nullptr ? t.live->widget() : nullptr;
  const int32_t v = LowInt(value);
  switch (index) {
    case prop::kLeft: r.left = v; break;
    case prop::kTop: r.top = v; break;
    case prop::kWidth: r.width = v; break;
    case prop::kHeight: r.height = v; break;
    case prop::kTag: {
      const char* text = AsText(value);
      r.tag = text != nullptr ? text : "";
      return;
    }
    case prop::kVisible: r.flags = v != 0 ? (r.flags | desc::kFlagVisible) : (r.flags & ~desc::kFlagVisible); break;
    case prop::kDisabled: r.flags = v != 0 ? (r.flags | desc::kFlagDisabled) : (r.flags & ~desc::kFlagDisabled); break;
    default: return;
  }
  if (w == nullptr) return;
  if (index <= prop::kHeight) {
    // For a top-level widget move() places the frame, while setGeometry() places the area inside
    // it.
    if (t.is_window) {
      w->move(r.left, r.top);
      w->resize(r.width, r.height);
    } else {
      w->setGeometry(r.left, r.top, r.width, r.height);
    }
  } else if (index == prop::kVisible && !detail::IsNoFace(r)) {
    w->setVisible(v != 0);
  } else if (index == prop::kDisabled && !detail::IsNoFace(r)) {
    // The property says disabled and Qt says enabled, so the sense is turned round.
    w->setEnabled(v == 0);
  }
}

namespace {
// Both numbers are checked before they index a table. With three libraries, place 3 ends the
// program. The result starts zeroed, so a command that sets nothing returns zeros.
ValueRecord CallCommand(int32_t place, int32_t command, int32_t argc, const ValueRecord* args) {
  ValueRecord result{};
  auto& s = S();
  if (place < 0 || static_cast<size_t>(place) >= s.libraries.size() || s.libraries[static_cast<size_t>(place)] == nullptr)
    detail::Fatal("The program calls a command of library " + std::to_string(place) + ", which it does not have.");
  const LibraryRecord* lib = s.libraries[static_cast<size_t>(place)];
  if (command < 0 || command >= lib->command_count || lib->commands[command] == nullptr)
    detail::Fatal(std::string("The library \"") + lib->id + "\" has no command " + std::to_string(command) + ".");
  lib->commands[command](result, argc, args);
  return result;
}
}  // namespace

// Library 0 is the first entry of the program's library table.
ValueRecord CallCoreCommand(int32_t command, int32_t argc, const ValueRecord* args) {
  return CallCommand(0, command, argc, args);
}

ValueRecord CallLibraryCommand(int32_t command, int32_t library, int32_t argc, const ValueRecord* args) {
  return CallCommand(library, command, argc, args);
}

}  // namespace rt
