// Any bytes as a media command text: the parser gives a command or an error
// code, never a read past the text, and a parsed command is well formed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // a zero inside ends the text
  mci::Command command;
  if (mci::ParseCommand(text.c_str(), command) != mci::kSuccess) return 0;
  if (command.alias.empty() || command.alias.find_first_of(" \t\r\n") != std::string::npos) std::abort();
  if (command.verb == mci::Verb::kPlay && (command.from_ms < -1 || command.to_ms < -1)) std::abort();
  if (command.verb == mci::Verb::kSeek && command.seek_to.kind == mci::Position::Kind::kMs &&
      command.seek_to.ms < 0)
    std::abort();
  return 0;
}
