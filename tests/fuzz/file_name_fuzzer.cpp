// Any bytes as a file name: carried into a program text and back they are the
// same bytes, and what the toolkit is shown of that text is valid UTF-8. Any
// bytes as a program text: the conversions end, whatever the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/gbk.h"

namespace {

bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<uint8_t>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string gbk = text::FileNameToGbk(input);
  if (text::GbkToFileName(gbk) != input) std::abort();
  if (!ValidUtf8(text::GbkToUtf8(gbk))) std::abort();
  // The same bytes read as a program text of any kind.
  (void)text::GbkToFileName(input);
  if (!ValidUtf8(text::GbkToUtf8(input))) std::abort();
  (void)text::Utf8ToGbk(input);
  return 0;
}
