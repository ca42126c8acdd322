// What was heard, measured against the file it came from: the tone's
// frequency tells the place in a sweep, and so where in the file a stretch of
// the recording was played from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_support/recording.h"

namespace e2e {

// Makes an MP3 with lame from a sox synth line ("synth 8 sine 300-1100"); the
// path, or empty when sox or lame failed.
std::string MakeMp3(const std::string& path, const std::vector<std::string>& synth);

// The file's own decoded audio, as lame decodes it.
test_support::Wav Decode(const std::string& mp3, const std::string& wav_path);

// Frequency in Hz of the tone in [from_ms, from_ms + length_ms), from the
// rising zero crossings, channels mixed; 0 when there is no tone.
double FrequencyHz(const test_support::Wav& wav, int64_t from_ms, int64_t length_ms);

// Median of the levels, in dBFS.
double MedianDb(std::vector<double> levels);

// A rising sweep's place: the file position, in ms, where the decoded file
// plays `hz`; the curve is measured once from the decoded audio.
class SweepMap {
 public:
  explicit SweepMap(const test_support::Wav& decoded);
  int64_t PositionMs(double hz) const;

 private:
  std::vector<std::pair<int64_t, double>> curve_;  // (position ms, Hz)
};

}  // namespace e2e
