// Settings block reader.
#include "settings_block.h"

#include <cstring>

namespace core {

// Reads fields in order from bytes it does not own, moving pos_ past each. Words are built low
// byte first, so 01 02 00 00 gives 513 on any host; pos_ never passes size_, so the subtraction
// cannot wrap.
bool SettingsBlock::Word(uint32_t& out) {
  if (size_ - pos_ < 4) return false;
  const uint8_t* p = data_ + pos_;
  out = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  pos_ += 4;
  return true;
}

bool SettingsBlock::Int(int32_t& out) {
  uint32_t word = 0;
  if (!Word(word)) return false;
  out = static_cast<int32_t>(word);
  return true;
}

bool SettingsBlock::Bytes(std::string& out) {
  int32_t length = 0;
  if (!Int(length)) return false;
  if (length <= 0) {
    out.clear();
    return true;
  }
  const auto count = static_cast<uint32_t>(length);
  if (size_ - pos_ < count) return false;
  out.assign(reinterpret_cast<const char*>(data_ + pos_), count);
  pos_ += count;
  return true;
}

bool SettingsBlock::Text(std::string& out) {
  if (!Bytes(out)) return false;
  // The cut leaves pos_ alone: five bytes "ab", zero, "cd" give "ab", and the next read starts
  // after all five.
  const auto zero = out.find('\0');
  if (zero != std::string::npos) out.resize(zero);
  return true;
}

bool SettingsBlock::Version(uint32_t highest, uint32_t& version) {
  return Word(version) && version <= highest;
}

}  // namespace core
