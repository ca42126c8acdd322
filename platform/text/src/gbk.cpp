#include "text/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace text {
namespace {

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";  // U+FFFD
// Escaped name bytes: U+EF00 + byte, byte 0x80..0xFF.
constexpr uint32_t kEscapeBase = 0xEF00;

// One conversion; `replacement` goes out for each byte the input cannot
// convert, which is then skipped.
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.reserve(in.size() * 2 + 4);
  char buffer[1024];
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  while (src_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      // EILSEQ or EINVAL (a sequence cut short): replace one byte and go on.
      out.append(replacement);
      ++src;
      --src_left;
    }
  }
  char* dst = buffer;
  size_t dst_left = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &dst_left);
  out.append(buffer, static_cast<size_t>(dst - buffer));
  iconv_close(cd);
  return out;
}

// One conversion that refuses, rather than replaces, what it cannot convert.
bool Strict(const char* to, const char* from, std::string_view in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  char buffer[1024];
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  bool ok = true;
  while (ok && src_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    const size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    ok = rc != static_cast<size_t>(-1) || errno == E2BIG;
  }
  char* dst = buffer;
  size_t dst_left = sizeof buffer;
  ok = ok && iconv(cd, nullptr, nullptr, &dst, &dst_left) != static_cast<size_t>(-1);
  out.append(buffer, static_cast<size_t>(dst - buffer));
  iconv_close(cd);
  return ok;
}

// Whether one UTF-8 character survives GB18030 both ways: the converter
// refuses some private-use code points and maps a few others to standard ones.
bool RoundTrips(std::string_view utf8_char) {
  std::string gbk, back;
  return Strict("GB18030", "UTF-8", utf8_char, gbk) && Strict("UTF-8", "GB18030", gbk, back) &&
         back == utf8_char;
}

uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }
bool Continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at `i` (no overlong forms, no
// surrogates, nothing above U+10FFFF), 0 when there is none; its code point
// goes to `cp`.
size_t Utf8Sequence(std::string_view s, size_t i, uint32_t& cp) {
  const uint8_t b = At(s, i);
  const size_t left = s.size() - i;
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t n = 0;
  uint32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, min = 0x80, cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, min = 0x800, cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, min = 0x10000, cp = b & 0x07;
  } else {
    return 0;
  }
  if (left < n) return 0;
  for (size_t k = 1; k < n; ++k) {
    if (!Continuation(At(s, i + k))) return 0;
    cp = (cp << 6) | (At(s, i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool IsEscape(uint32_t cp) { return cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF; }

void AppendEscape(std::string& out, uint8_t byte) {
  const uint32_t cp = kEscapeBase + byte;  // three bytes of UTF-8: EE BE/BF xx
  out += static_cast<char>(0xE0 | (cp >> 12));
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

// In valid UTF-8, the escaped byte at `i`, or -1 when no escape starts there.
int EscapedByteAt(std::string_view utf8, size_t i) {
  if (i + 2 >= utf8.size() || At(utf8, i) != 0xEE) return -1;
  const uint8_t b1 = At(utf8, i + 1);
  if (b1 != 0xBE && b1 != 0xBF) return -1;
  return ((b1 & 0x01) << 6 | (At(utf8, i + 2) & 0x3F)) | 0x80;
}

// Whether a name holds a genuine character of the escapes' range, which must travel escaped.
bool HasEscape(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (EscapedByteAt(utf8, i) >= 0) return true;
  }
  return false;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  const std::string utf8 = Convert("UTF-8", "GB18030", gbk, kReplacementUtf8);
  std::string shown;
  shown.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (EscapedByteAt(utf8, i) >= 0) {
      shown += kReplacementUtf8;
      i += 2;
    } else {
      shown += utf8[i];
    }
  }
  return shown;
}

std::string Utf8ToGbk(std::string_view utf8) { return Convert("GB18030", "UTF-8", utf8, "?"); }

std::string FileNameToGbk(std::string_view name) {
  // The usual case: the whole name converts and comes back as it was.
  if (std::string gbk; Strict("GB18030", "UTF-8", name, gbk) && !HasEscape(name)) {
    if (std::string back; Strict("UTF-8", "GB18030", gbk, back) && back == name) return gbk;
  }
  std::string utf8;
  utf8.reserve(name.size() + 8);
  for (size_t i = 0; i < name.size();) {
    uint32_t cp = 0;
    const size_t n = Utf8Sequence(name, i, cp);
    if (n == 0 || IsEscape(cp) || !RoundTrips(name.substr(i, n))) {
      // Not UTF-8, would read as an escape, or a character the converter
      // refuses or maps elsewhere: every byte travels escaped.
      const size_t count = n == 0 ? 1 : n;
      for (size_t k = 0; k < count; ++k) AppendEscape(utf8, At(name, i + k));
      i += count;
    } else {
      utf8.append(name.substr(i, n));
      i += n;
    }
  }
  return Convert("GB18030", "UTF-8", utf8, "?");
}

std::string GbkToFileName(std::string_view gbk) {
  const std::string utf8 = Convert("UTF-8", "GB18030", gbk, kReplacementUtf8);
  std::string name;
  name.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const int byte = EscapedByteAt(utf8, i);
    if (byte >= 0) {
      name += static_cast<char>(byte);
      i += 2;
    } else {
      name += utf8[i];
    }
  }
  return name;
}

}  // namespace text
