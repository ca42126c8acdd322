// Parsing of command strings into a verb, an alias and the verb's words.
#pragma once

#include <cstdint>
#include <string>

#include "mci/mci.h"

namespace mci {

enum class Verb { kPlay, kPause, kResume, kStop, kSeek, kStatus, kSet, kClose };
enum class StatusItem { kMode, kPosition, kLength, kTimeFormat };

// A position word: "start", "end" or a number of milliseconds.
struct Position {
  enum class Kind { kStart, kEnd, kMs } kind = Kind::kStart;
  int64_t ms = 0;
};

struct Command {
  Verb verb = Verb::kStatus;
  std::string alias;  // "all" only for close
  int64_t from_ms = -1;  // play: -1 when absent
  int64_t to_ms = -1;    // play: -1 when absent
  Position seek_to;
  StatusItem status = StatusItem::kMode;
};

// Parses `text`; on failure gives the error code and `out` is unspecified.
ErrorCode ParseCommand(const char* text, Command& out);

// Case-insensitive ASCII comparison, as device words and aliases are.
bool SameWord(const std::string& a, const char* b);

}  // namespace mci
