// ASCII case folding for command words, aliases and file extensions. Bytes
// outside A-Z stay as they are, so GBK text passes through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace mci {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

}  // namespace mci
