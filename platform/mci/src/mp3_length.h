// Exact length of an MPEG audio file by walking its frames with libmpg123.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace mci {

// Milliseconds of audio in the MPEG audio file at `path` (gapless trims
// applied where the file carries them), or nothing when it cannot be read.
// A walk not done by `deadline` gives the library's estimate instead.
std::optional<int64_t> ScanMp3LengthMs(const char* path, std::chrono::steady_clock::time_point deadline);

}  // namespace mci
