// The program's texts are GBK bytes; the toolkit and the file system speak
// UTF-8. Conversion goes through GB18030, which equals GBK on every GBK
// character and also covers the rest of Unicode, so any name round-trips.
//
// A file name is bytes, not always valid UTF-8 (an old Latin-1 name, say).
// Each byte of a name that is not part of valid UTF-8 is carried in the text
// as the private code point U+EF00 + byte (U+EF80..U+EFFF, four bytes of
// GB18030), the way an escape for raw bytes works, and becomes that byte
// again on its way back to the file system. A name that genuinely holds one
// of those code points has its UTF-8 bytes escaped the same way, so every
// byte string survives the round trip. Shown to the user, an escaped byte
// reads U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace text {

// For the toolkit: bytes that are not valid GB18030, and escaped name bytes,
// become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);
// Bytes that are not valid UTF-8 become '?'.
std::string Utf8ToGbk(std::string_view utf8);

// A file-system name's bytes as a program text, losslessly.
std::string FileNameToGbk(std::string_view name);
// A program text as the file-system name it stands for: escaped bytes come
// back as themselves, the rest is UTF-8 (bytes not valid GB18030 as U+FFFD).
std::string GbkToFileName(std::string_view gbk);

}  // namespace text
