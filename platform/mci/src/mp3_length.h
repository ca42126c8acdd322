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

// What the start of a file says about it, read in two small reads.
struct MpegAudioLayout {
  bool frames = false;  // two agreeing MPEG audio frame headers right after any ID3v2 tag
};
MpegAudioLayout SniffMpegAudio(const char* path);

}  // namespace mci
