// The media control interface: devices opened under an alias and driven by
// command strings ("play a", "status a mode", ...). 0 is success; any other
// value is an error code that ErrorText explains. Knows nothing of the
// toolkit or the component runtime. Call from one thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mci {

using ErrorCode = uint32_t;
inline constexpr ErrorCode kSuccess = 0;

// Opens `file_path` (a local path in the file system's encoding, never a URI)
// on a device of `device_type` ("MPEGvideo", "waveaudio", "avivideo") under
// `alias`. The device stands stopped at position 0. Returns within a bounded
// time for any input.
ErrorCode Open(const char* device_type, const char* file_path, const char* alias);

// Runs one command string. When `reply` is not null, the answer (possibly
// empty) is written there, zero-terminated and cut to `reply_size`.
ErrorCode SendString(const char* command, char* reply, size_t reply_size);

// A readable English message for an error code.
std::string ErrorText(ErrorCode code);

// Sees every command text in order with its outcome; for tests. Open is
// reported as "open <path> type <type> alias <alias>". Pass {} to remove.
using CommandObserver = std::function<void(std::string_view command, ErrorCode result)>;
void SetCommandObserver(CommandObserver observer);

}  // namespace mci
