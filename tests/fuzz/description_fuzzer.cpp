// Any bytes as a program's window description: the runtime either reads them
// or takes its fatal-error path, which here throws back to us instead of
// ending the process. Nothing else is allowed: no crash, no read outside the
// bytes, no description accepted that the reader refused.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "description_reader.h"
#include "runtime/host.h"
#include "runtime/program.h"
#include "runtime/runtime.h"
#include "state.h"

namespace {

struct FatalEnd {
  std::string message;
};

[[noreturn]] void ThrowFatal(const char* message) { throw FatalEnd{message}; }

void NoHandler(const uintptr_t*, int32_t) {}
const rt::EventHandler kHandlers[3] = {NoHandler, NoHandler, NoHandler};
const rt::HandlerTable kTable{kHandlers, 3};

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "description fuzzer: %s: %s\n", what, detail.c_str());
  std::abort();
}

// The lookups that event dispatch and window loading make on a read description.
void Walk(rt::desc::Description& description) {
  for (rt::desc::Window& w : description.windows) {
    if (rt::desc::FindWindow(description, w.form) == nullptr && rt::desc::IsValidId(w.form))
      Fail("a window read cannot be found", rt::detail::Hex(w.form));
    for (int index : rt::desc::CreationOrder(w))
      if (index < 0 || static_cast<size_t>(index) >= w.units.size()) Fail("creation order out of the table", "");
    for (size_t i = 0; i < w.units.size(); ++i) {
      const int found = rt::desc::FindUnit(w, w.units[i].id);
      if (found >= 0 && w.units[static_cast<size_t>(found)].id != w.units[i].id) Fail("FindUnit", "");
      for (int32_t event = -1; event <= 2; ++event) {
        bool circular = false;
        rt::desc::FindHandler(w, static_cast<int>(i), event, circular);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rt::host::SetFatalExitHookForTesting(ThrowFatal);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xffffffffu) return 0;
  // The program's constant data, exactly as long as the input.
  std::vector<uint8_t> bytes(data, data + size);
  rt::ProgramHeader header;
  header.code_base = &kTable;
  header.description = bytes.empty() ? nullptr : bytes.data();
  header.description_size = static_cast<uint32_t>(size);

  // What the reader alone says, to hold the runtime to it.
  rt::desc::ReadResult direct = rt::desc::Read(header.description, size);
  std::string unresolved;
  if (direct.ok) unresolved = rt::desc::ResolveHandlers(direct.description, &kTable);
  const bool should_fail = !direct.ok || !unresolved.empty();

  rt::host::SetProgram(&header);
  bool fatal = false;
  std::string message;
  try {
    rt::NotifyRuntime(rt::kNotifyInitRuntime);
  } catch (const FatalEnd& end) {
    fatal = true;
    message = end.message;
  }
  if (fatal != should_fail) Fail(fatal ? "fatal for a readable description" : "a bad description accepted", message);
  if (fatal && message.rfind("The window description cannot be read: ", 0) != 0) Fail("unexpected fatal error", message);
  if (!fatal) Walk(rt::detail::S().description);
  rt::host::Reset();
  return 0;
}
