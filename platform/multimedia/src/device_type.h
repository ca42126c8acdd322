// Which media device serves a file, chosen by the file name's extension.
#pragma once

#include <string_view>

namespace multimedia {

// The device type for `file_name` (GBK bytes): its extension is the up to
// three bytes after the last '.', or the first three bytes when there is no
// '.', compared without regard to ASCII letter case.
const char* DeviceTypeFor(std::string_view file_name);

}  // namespace multimedia
