// The tests' runtime services.
#include "test_support/runtime_services.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "text/gbk.h"

namespace testing_rt {
namespace {

// The service table holds plain function pointers with no context argument, so the functions below
// reach the runtime through this pointer. The constructor sets it and the destructor clears it:
// keep one TestRuntime alive at a time, and for as long as a library may call a service.
TestRuntime* g_current = nullptr;

void RaiseEvent(rt::FormId form, rt::UnitId unit, int32_t event, int32_t argc,
                const rt::EventArgRecord* args) {
  RaisedEvent e;
  e.form = form;
  e.unit = unit;
  e.event = event;
  for (int32_t i = 0; i < argc; ++i) e.args.push_back(args[i]);
  if (argc == 1 && args[0].type == rt::kValueText && args[0].flags == rt::kArgByReference) {
    // The argument holds the address of the caller's char* variable, not of the text, hence the
    // extra dereference. The text is copied before the handler runs, so what the handler does to
    // the variable doesn't change the record.
    const char* text = *reinterpret_cast<char* const*>(static_cast<uintptr_t>(args[0].value));
    e.text_null = text == nullptr;
    if (text) e.text = text;
  }
  // Recorded first, so the handler already finds this event at the end of events.
  g_current->events.push_back(e);
  if (g_current->handler) g_current->handler(args, argc);
}

// The length decides how much is copied, so the source text needs no terminator.
char* AllocText(const char* text, size_t length) {
  return g_current->Alloc(std::string(text, length));
}
void FreeMemory(void* block) { g_current->Free(block); }
// Throwing keeps the promise not to return, yet lets a test catch the error and carry on.
[[noreturn]] void Fatal(const char* message) { throw std::runtime_error(message); }
rt::Unit* FindUnit(uint64_t ref) {
  const auto it = g_current->units.find(ref);
  return it == g_current->units.end() ? nullptr : it->second;
}
uint32_t ProgramKind() { return 0; }

}  // namespace

TestRuntime::TestRuntime() {
  services_.raise_event = &RaiseEvent;
  services_.alloc_text = &AllocText;
  services_.free_memory = &FreeMemory;
  services_.fatal_error = &Fatal;
  services_.find_unit = &FindUnit;
  services_.program_kind = &ProgramKind;
  g_current = this;
}

// Texts still live are freed here, so a leak check on live_texts() has to come before destruction.
TestRuntime::~TestRuntime() {
  for (void* p : live_) std::free(p);
  g_current = nullptr;
}

char* TestRuntime::Alloc(const std::string& text) {
  auto* p = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  live_.insert(p);
  return p;
}

// Null is ignored and not counted. A pointer that isn't live only raises bad_frees, so a wrong
// free becomes a number a test can check instead of a crash.
void TestRuntime::Free(void* block) {
  if (!block) return;
  if (live_.erase(block) == 0) {
    ++bad_frees;
    return;
  }
  std::free(block);
}

std::string TestRuntime::Take(uint64_t value) {
  char* text = rt::AsText(value);
  if (!text) return kNull;
  // A pointer that Alloc didn't hand out is neither read nor freed; the marker text makes the
  // comparison in the test fail.
  if (!live_.count(text)) return "<not a heap text>";
  std::string copy = text;
  Free(text);
  return copy;
}

std::unique_ptr<rt::Unit> TestRuntime::Create(const rt::LibraryRecord& library,
                                              rt::ComponentTypeCode type,
                                              const std::vector<uint8_t>& block, QWidget* parent,
                                              rt::UnitId unit) {
  // The low 16 bits of the type code are a 1-based place in the library's table: 0x10003 gives
  // index 2. A low half of 0 gives -1 and is rejected below.
  const auto place = static_cast<int32_t>(type & 0xFFFF) - 1;
  if (place < 0 || place >= library.type_count || !library.types[place].create)
    throw std::logic_error("no such type");
  rt::CreateArgs args;
  args.block = block.empty() ? nullptr : block.data();
  args.block_size = static_cast<int32_t>(block.size());
  args.left = 10;
  args.top = 20;
  args.width = 120;
  args.height = 30;
  args.form = kForm;
  args.unit = unit;
  args.parent = parent;
  // The caller owns the unit. It isn't entered in units, so find_unit sees it only after the test
  // adds it there.
  return std::unique_ptr<rt::Unit>(library.types[place].create(args));
}

std::string Utf8ToGbk(const std::string& utf8) { return text::Utf8ToGbk(utf8); }

}  // namespace testing_rt
