// Strictly forward reader of a component's settings block: words, counted texts, byte strings.
#pragma once

#include <cstdint>
#include <string>

namespace core {

class SettingsBlock {
 public:
  SettingsBlock(const uint8_t* data, int32_t size)
      : data_(data), size_(data && size > 0 ? static_cast<uint32_t>(size) : 0) {}

  bool empty() const { return size_ == 0; }
  // Each read fails, leaving the output alone, when the block ends before the field does.
  bool Word(uint32_t& out);
  bool Int(int32_t& out);
  // A counted text ends at its first zero byte; a length of 0 or below is the empty text.
  bool Text(std::string& out);
  bool Bytes(std::string& out);
  // Reads the leading version word and refuses one above `highest` (compared unsigned).
  bool Version(uint32_t highest, uint32_t& version);

 private:
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t pos_ = 0;
};

}  // namespace core
