// A runtime of the test's own for the handlers: it records every operation in
// order, answers from a script and owns the texts it hands out, so the order
// of calls and the release of every text can be checked.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace handlers_test {

struct Recorder {
  // One line per operation, e.g. "write 16010008.8 #1", "free #1".
  std::vector<std::string> calls;
  // Text answers of property reads by "unit.index"; absent: null.
  std::map<std::string, std::string> texts;
  // Low 32 bits of command results by "core N" / "lib N", one per call; empty: 0.
  // Every integer result comes with a non-zero high half, which must not count.
  std::map<std::string, std::deque<int32_t>> results;
  // Texts handed out and not yet freed, by address, named #1, #2, ...
  std::map<const void*, int> live;
  int handed_out = 0;
  // Frees of blocks the runtime never handed out, or handed out and freed.
  std::vector<std::string> faults;
};

// Cleared before each test.
Recorder& Rec();

}  // namespace handlers_test
