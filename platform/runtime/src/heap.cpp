// The runtime heap: the process heap, with a count of the blocks handed out.
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "state.h"

namespace rt {
namespace detail {
namespace {
std::unordered_set<void*>& Blocks() {
  static std::unordered_set<void*> blocks;
  return blocks;
}
}  // namespace

char* AllocText(const char* text, size_t length) {
  auto* p = static_cast<char*>(std::malloc(length + 1));
  if (p == nullptr) host::FatalError("The runtime heap is exhausted.");
  if (length > 0) std::memcpy(p, text, length);
  p[length] = 0;
  Blocks().insert(p);
  return p;
}
}  // namespace detail

void FreeMemory(void* block) {
  if (block == nullptr) return;
  const auto& s = detail::S();
  // Pool texts are the program's constants: never released.
  const auto p = reinterpret_cast<uintptr_t>(block);
  const auto pool = reinterpret_cast<uintptr_t>(s.pool);
  if (s.pool != nullptr && p >= pool && p - pool < s.pool_size) return;
  detail::Blocks().erase(block);
  std::free(block);
}

namespace host {
size_t LiveBlocks() { return detail::Blocks().size(); }
}  // namespace host
}  // namespace rt
