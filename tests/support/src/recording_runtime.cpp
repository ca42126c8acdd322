// A runtime of the test's own for the handlers, recording every operation.
#include "test_support/recording_runtime.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "player/program.h"
#include "runtime/commands.h"

namespace handlers_test {
namespace {

// Lower case, with no prefix or padding: 0x16010002 gives "16010002" and 10 gives "a". Expected
// log lines in tests must use this form.
std::string Hex(uint32_t v) {
  std::ostringstream out;
  out << std::hex << v;
  return out.str();
}

// A text as the log shows it: a block of ours by name, a pool text by offset,
// anything else by content.
std::string DescribeText(uint64_t value) {
  const auto* address = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(value));
  if (address == nullptr) return "null";
  const uint8_t* pool = player::ConstantPool();
  // The pool is checked before the live blocks, and reading by content comes last because it needs
  // a NUL-terminated text at the address.
  if (address >= pool && address < pool + player::kConstantPoolSize) {
    return "pool@" + std::to_string(address - pool);
  }
  const auto it = Rec().live.find(address);
  if (it != Rec().live.end()) return "#" + std::to_string(it->second);
  return "text:" + std::string(reinterpret_cast<const char*>(address));
}

// Both halves of a 64-bit value are printed, so stray high bits show up in the log:
// 0x5a5a000100000001 as an integer reads "int:5a5a0001:1". An absent argument that still carries a
// value is marked "absent?". Types other than text, integer and absent are printed as a unit, with
// the raw type at the end.
std::string DescribeArg(const rt::ValueRecord& arg) {
  if (arg.type == rt::kValueText) return DescribeText(arg.value);
  if (arg.type == rt::kValueInt) return "int:" + Hex(static_cast<uint32_t>(arg.value >> 32)) + ":" + Hex(static_cast<uint32_t>(arg.value));
  if (arg.type == rt::kValueAbsent) return arg.value == 0 ? "absent" : "absent?";
  return "unit:" + Hex(static_cast<uint32_t>(arg.value >> 32)) + "@" + Hex(static_cast<uint32_t>(arg.value)) + ":" + Hex(arg.type);
}

// Returns a malloc'ed copy that the receiver has to give back through FreeMemory. Blocks are
// numbered from 1 in the order they are handed out, and a number isn't reused even if malloc
// returns the same address again, so "#3" means one block throughout a log.
uint64_t HandOut(const std::string& text) {
  char* block = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(block, text.c_str(), text.size() + 1);
  Rec().live[block] = ++Rec().handed_out;
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block));
}

constexpr uint32_t kResultHighHalf = 0x5a5a0001;

// Results queued under a key are used up in order, one for each call. Once the queue is empty, or
// if nothing was queued, the command answers 0.
int32_t NextResult(const std::string& key) {
  std::deque<int32_t>& queue = Rec().results[key];
  if (queue.empty()) return 0;
  const int32_t v = queue.front();
  queue.pop_front();
  return v;
}

// The key is both the start of the log line and the name under which results are looked up. The
// call is logged before its result is made, so a text handed out here doesn't appear on its line.
// kToText ignores queued results and needs at least one argument: it answers with a fresh copy of
// the first, or with 0 and no block when that text is null or empty.
rt::ValueRecord Command(const std::string& key, int32_t argc, const rt::ValueRecord* args) {
  std::string line = key;
  for (int32_t i = 0; i < argc; ++i) line += " " + DescribeArg(args[i]);
  Rec().calls.push_back(line);
  if (key == "core " + std::to_string(rt::cmd::kToText)) {
    const char* given = rt::AsText(args[0].value);
    return {given != nullptr && *given != '\0' ? HandOut(given) : 0, 0};
  }
  // Only the low half of a result counts: the high half carries noise, so a
  // handler that looks at all 64 bits (a dialog result of 1, a length) goes wrong.
  return {(uint64_t{kResultHighHalf} << 32) | rt::IntValue(NextResult(key)), 0};
}

}  // namespace

// The single recorder shared by the functions below. Log, queued results and property texts stay
// in it from one call to the next.
Recorder& Rec() {
  static Recorder recorder;
  return recorder;
}

}  // namespace handlers_test

namespace rt {

using handlers_test::Rec;

// These three do nothing and leave no trace in the log.
void NotifyRuntime(uint32_t, uintptr_t) {}
void LoadStartWindow(FormId) {}
void RunMessageLoop() {}

// Each read of a non-empty text hands out a new block, so two reads need two frees. A property
// that is unset or empty reads as null. A wrong form or member only marks the log line; the value
// is returned all the same.
uint64_t ReadControlProperty(FormId form, UnitId unit, PropertyIndex index, int32_t member) {
  const std::string key = handlers_test::Hex(unit) + "." + std::to_string(index);
  std::string line = "read " + key;
  if (form != player::kMainWindow || member != kWholeValue) line += " (bad form or member)";
  uint64_t value = 0;
  const auto it = Rec().texts.find(key);
  if (it != Rec().texts.end() && !it->second.empty()) value = handlers_test::HandOut(it->second);
  Rec().calls.push_back(line + " -> " + handlers_test::DescribeText(value));
  return value;
}

void WriteControlProperty(FormId form, UnitId unit, PropertyIndex index, int32_t member,
                          uint64_t value) {
  const std::string key = handlers_test::Hex(unit) + "." + std::to_string(index);
  std::string line = "write " + key + " ";
  if (form != player::kMainWindow || member != kWholeValue) line = "(bad form or member) " + line;
  // Only these property indexes take their value as a text pointer. Others are logged as integers
  // and not stored, so a later read doesn't see them.
  const bool is_text = index == 8 || index == 10 || index == 11;
  if (is_text) {
    line += handlers_test::DescribeText(value);
    // The runtime copies the text.
    const char* text = AsText(value);
    // Stored under the key that ReadControlProperty uses, so a read gives back what was last
    // written. A null is kept as an empty string, which then reads as null.
    Rec().texts[key] = text != nullptr ? text : "";
  } else {
    line += "int:" + handlers_test::Hex(static_cast<uint32_t>(value >> 32)) + ":" +
            handlers_test::Hex(static_cast<uint32_t>(value));
  }
  Rec().calls.push_back(line);
}

ValueRecord CallCoreCommand(int32_t command, int32_t argc, const ValueRecord* args) {
  return handlers_test::Command("core " + std::to_string(command), argc, args);
}

// The key puts the library before the command, the reverse of the parameters: command 7 of library
// 2 is "lib2 7". Results must be queued under that exact string.
ValueRecord CallLibraryCommand(int32_t command, int32_t library, int32_t argc,
                               const ValueRecord* args) {
  return handlers_test::Command("lib" + std::to_string(library) + " " + std::to_string(command), argc,
                                args);
}

// A null is logged as an ordinary call. A pointer that isn't a live block goes to faults instead
// of calls and isn't freed.
void FreeMemory(void* block) {
  if (block == nullptr) {
    Rec().calls.push_back("free null");
    return;
  }
  const auto it = Rec().live.find(block);
  if (it == Rec().live.end()) {
    Rec().faults.push_back("free of a block not handed out: " + handlers_test::DescribeText(
                                                                    reinterpret_cast<uintptr_t>(block)));
    return;
  }
  // The number has to be read before erase makes the iterator invalid.
  Rec().calls.push_back("free #" + std::to_string(it->second));
  Rec().live.erase(it);
  std::free(block);
}

}  // namespace rt
