// Extension-to-device table of the media player.
#include "device_type.h"

#include <mci/ascii.h>

#include <array>
#include <string>

namespace multimedia {
namespace {

struct DeviceEntry {
  const char* extension;
  const char* device_type;
};

constexpr const char kDefaultDevice[] = "MPEGvideo";
constexpr std::array<DeviceEntry, 3> kDevices{{
    {"mp3", "MPEGvideo"},
    {"wav", "waveaudio"},
    {"avi", "avivideo"},
}};

}  // namespace

const char* DeviceTypeFor(std::string_view file_name) {
  constexpr size_t kExtensionLength = 3;
  const size_t dot = file_name.rfind('.');
  // Only three bytes count, so "a.mp3x" is cut to "mp3" and matches. For a name ending in '.',
  // substr starts at the very end, which is allowed, and gives an empty extension.
  const std::string_view raw = dot == std::string_view::npos
                                   ? file_name.substr(0, kExtensionLength)
                                   : file_name.substr(dot + 1, kExtensionLength);
  const std::string extension = mci::AsciiLower(raw);
  for (const DeviceEntry& entry : kDevices) {
    if (extension == entry.extension) return entry.device_type;
  }
  // Whatever matches no entry, such as "ogg" or an empty name, ends here.
  return kDefaultDevice;
}

}  // namespace multimedia
