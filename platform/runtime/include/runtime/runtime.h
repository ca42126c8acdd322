// The component runtime as the program sees it: value records, texts and the
// operations through which the program's code reaches windows, controls and
// the commands of the support libraries. Nothing else is visible to player/.
#pragma once

#include <cstdint>

namespace rt {

using FormId = uint32_t;
using UnitId = uint32_t;
using PropertyIndex = int32_t;
using ComponentTypeCode = uint32_t;
using ValueTypeCode = uint32_t;

inline constexpr ValueTypeCode kValueAbsent = 0;
inline constexpr ValueTypeCode kValueText = 0x80000004u;
inline constexpr ValueTypeCode kValueInt = 0x80000301u;

// The whole value of a property, as opposed to one member of it.
inline constexpr int32_t kWholeValue = -1;

// One argument or result of a command. A text is its address (the whole
// 64 bits on this platform); a 32-bit integer sits in the low half with 0
// above it, never sign-extended.
struct ValueRecord {
  uint64_t value = 0;
  ValueTypeCode type = kValueAbsent;
};

// One argument of an event as a component hands it to the runtime.
struct EventArgRecord {
  uint64_t value = 0;
  ValueTypeCode type = kValueAbsent;
  uint32_t flags = 0;
};
inline constexpr uint32_t kArgByReference = 1;

// A value that names a control: FormId low, UnitId high, the type code as type.
constexpr ValueRecord UnitRef(FormId form, UnitId unit, ComponentTypeCode type) {
  return {uint64_t{form} | (uint64_t{unit} << 32), type};
}
inline ValueRecord TextArg(const char* text) {
  return {static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text)), kValueText};
}
constexpr ValueRecord IntArg(int32_t v) { return {uint64_t{static_cast<uint32_t>(v)}, kValueInt}; }
constexpr ValueRecord AbsentArg() { return {}; }

inline uint64_t TextValue(const char* text) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text));
}
inline char* AsText(uint64_t value) { return reinterpret_cast<char*>(static_cast<uintptr_t>(value)); }
constexpr uint64_t IntValue(int32_t v) { return uint64_t{static_cast<uint32_t>(v)}; }
constexpr int32_t LowInt(uint64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// NotifyRuntime codes the program uses.
inline constexpr uint32_t kNotifyRegisterExitRoutine = 3;  // arg: an ExitRoutineFn
inline constexpr uint32_t kNotifyInitRuntime = 6;          // no argument

using ExitRoutineFn = void (*)();

void NotifyRuntime(uint32_t code, uintptr_t arg = 0);

// Creates and shows the window, returning once it is shown. A window that is
// missing or cannot be created is a fatal runtime error.
void LoadStartWindow(FormId form);

// Dispatches messages until the last window of the program is gone; returns
// at once when none exists.
void RunMessageLoop();

// A text property reads as a fresh runtime-heap copy the caller owns and frees
// with FreeMemory, or null for the empty text. An integer reads in the low half.
uint64_t ReadControlProperty(FormId form, UnitId unit, PropertyIndex index, int32_t member);

// A text is copied; null stores the empty text.
void WriteControlProperty(FormId form, UnitId unit, PropertyIndex index, int32_t member,
                          uint64_t value);

// Run a command of the core library, or of the support library at `library`
// (its place in the program's library table). The result starts zeroed.
ValueRecord CallCoreCommand(int32_t command, int32_t argc, const ValueRecord* args);
ValueRecord CallLibraryCommand(int32_t command, int32_t library, int32_t argc,
                               const ValueRecord* args);

// Releases a text the runtime handed out. Null and addresses inside the
// program's constant pool are ignored.
void FreeMemory(void* block);

}  // namespace rt
