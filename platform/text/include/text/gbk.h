// The program's texts are GBK bytes; the toolkit and the file system speak
// UTF-8. Conversion goes through GB18030, which equals GBK on every GBK
// character and also covers the rest of Unicode, so any name round-trips.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Bytes that are not valid GB18030 become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);
// Bytes that are not valid UTF-8 become '?'.
std::string Utf8ToGbk(std::string_view utf8);

}  // namespace text
