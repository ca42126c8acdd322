// Strictly forward reader of a component's settings block: little-endian words, counted texts, byte strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rt {

// A little-endian word at p, whatever the host's byte order.
inline uint32_t LittleWord(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

class SettingsBlock {
 public:
  SettingsBlock(const uint8_t* data, int32_t size)
      : data_(data), size_(data && size > 0 ? static_cast<uint32_t>(size) : 0) {}

  bool empty() const { return size_ == 0; }
  // Each read fails, leaving the output alone, when the block ends before the field does.
  bool Word(uint32_t& out) {
    if (size_ - pos_ < 4) return false;
    out = LittleWord(data_ + pos_);
    pos_ += 4;
    return true;
  }
  bool Int(int32_t& out) {
    uint32_t word = 0;
    if (!Word(word)) return false;
    out = static_cast<int32_t>(word);
    return true;
  }
  // A 32-bit length, then the bytes; a length of 0 or below is the empty string.
  bool Bytes(std::string& out) { return Counted(out); }
  bool Bytes(std::vector<uint8_t>& out) { return Counted(out); }
  // A byte string that ends at its first zero byte.
  bool Text(std::string& out) {
    if (!Bytes(out)) return false;
    const auto zero = out.find('\0');
    if (zero != std::string::npos) out.resize(zero);
    return true;
  }
  // Reads the leading version word and refuses one above `highest` (compared unsigned).
  bool Version(uint32_t highest, uint32_t& version) { return Word(version) && version <= highest; }

 private:
  template <typename Container>
  bool Counted(Container& out) {
    int32_t length = 0;
    if (!Int(length)) return false;
    if (length <= 0) {
      out.clear();
      return true;
    }
    const auto count = static_cast<uint32_t>(length);
    if (size_ - pos_ < count) return false;
    out.assign(data_ + pos_, data_ + pos_ + count);
    pos_ += count;
    return true;
  }

  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t pos_ = 0;
};

}  // namespace rt
