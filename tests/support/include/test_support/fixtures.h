// Audio fixtures made at test time with sox and lame into a private temp dir,
// each built on first use and cached for the rest of the process.
#pragma once

#include <cstdint>
#include <string>

namespace test_support {

enum class Fixture {
  kToneCbr,        // 4 s steady 440 Hz sine, CBR 128 kbit/s with an info header
  kToneCbrNoInfo,  // the same, encoded with no info header
  kVbrXing,        // 20 s tone and noise swell, VBR with a Xing/LAME header
  kVbrNoXing,      // the same VBR stream without the header
  k999ms,          // CBR tones of these exact lengths
  k1000ms,
  k1500ms,
  k205960ms,       // 3 min 25.96 s
  kLongVbr,        // 10 min VBR with header, for benchmarks (slow to make: ~5 s)
  kLongVbrNoXing,  // 10 min VBR without header, for benchmarks
  kWav,            // 2 s 16-bit stereo WAV
  kGarbage,        // 64 KiB of pseudo-random bytes named .mp3
  kEmpty,          // zero bytes named .mp3
  kTruncatedMp3,   // the first 300 bytes of kToneCbr: no complete audio frame
};

// Absolute path of the fixture; aborts the test program when sox or lame fail.
const std::string& FixturePath(Fixture fixture);

// Length of the source audio the fixture was encoded from (0 for non-audio).
int64_t FixtureSourceMs(Fixture fixture);

// The per-process temp dir that holds the fixtures; tests may add files there.
const std::string& FixtureDir();

}  // namespace test_support
