/*
 * Makes test tones with sox and lame, decodes them and measures pitch from the samples. A decoded
 * sweep goes into SweepMap, whose constructor runs FrequencyHz over short overlapping windows and
 * keeps a table of time against pitch. PositionMs then turns a pitch back into a place without
 * touching the audio again.
 */
#include "sound.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "test_support/process.h"

namespace e2e {

using test_support::RunProgram;
using test_support::Wav;

std::string MakeMp3(const std::string& path, const std::vector<std::string>& synth) {
  const std::string source = path + ".src.wav";
  std::vector<std::string> argv = {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source};
  // sox takes effects after the output file, so the synth words have to follow source.
  argv.insert(argv.end(), synth.begin(), synth.end());
  argv.insert(argv.end(), {"gain", "-6"});
  if (RunProgram(argv) != 0) return {};
  const int status = RunProgram({"lame", "--quiet", "-b", "128", source, path});
  std::filesystem::remove(source);
  return status == 0 ? path : std::string();
}

Wav Decode(const std::string& mp3, const std::string& wav_path) {
  if (RunProgram({"lame", "--quiet", "--decode", mp3, wav_path}) != 0) return {};
  return test_support::ReadWav(wav_path);
}

double FrequencyHz(const Wav& wav, int64_t from_ms, int64_t length_ms) {
  if (wav.rate_hz <= 0 || wav.channels <= 0) return 0;
  const auto frames = static_cast<int64_t>(wav.samples.size()) / wav.channels;
  const int64_t first = std::max<int64_t>(0, from_ms * wav.rate_hz / 1000);
  const int64_t last = std::min(frames, (from_ms + length_ms) * wav.rate_hz / 1000);
  auto mono = [&](int64_t frame) {
    double sum = 0;
    for (int c = 0; c < wav.channels; ++c) sum += wav.samples[static_cast<size_t>(frame * wav.channels + c)];
    return sum / wav.channels;
  };
  // Crossings placed between samples by linear interpolation: the period is
  // then exact to a small part of a sample.
  double first_crossing = -1, last_crossing = -1;
  int crossings = 0;
  for (int64_t i = first + 1; i < last; ++i) {
    const double a = mono(i - 1), b = mono(i);
    if (a < 0 && b >= 0) {
      // With a = -1 and b = 3 the crossing lies a quarter of a frame after i - 1.
      const double at = static_cast<double>(i - 1) + a / (a - b);
      if (crossings == 0) first_crossing = at;
      last_crossing = at;
      ++crossings;
    }
  }
  // Three crossings bound two whole periods; fewer count as no tone. Five crossings spread over
  // 400 frames at 44100 Hz are four periods, so 441 Hz.
  if (crossings < 3 || last_crossing <= first_crossing) return 0;
  return (crossings - 1) * wav.rate_hz / (last_crossing - first_crossing);
}

double MedianDb(std::vector<double> levels) {
  if (levels.empty()) return -200;
  std::sort(levels.begin(), levels.end());
  return levels[levels.size() / 2];
}

SweepMap::SweepMap(const Wav& decoded) {
  // Each pitch is filed under its window's middle: 100 ms of audio gives seven points, from 20 to
  // 80 ms.
  for (int64_t at = 0; at + 40 <= decoded.DurationMs(); at += 10)
    curve_.emplace_back(at + 20, FrequencyHz(decoded, at, 40));
}

// Linear search for the nearest pitch; on a tie the earliest place stays, and an empty curve gives
// -1.
int64_t SweepMap::PositionMs(double hz) const {
  int64_t best = -1;
  double best_error = 1e9;
  for (const auto& [at, f] : curve_) {
    if (std::abs(f - hz) < best_error) {
      best_error = std::abs(f - hz);
      best = at;
    }
  }
  return best;
}

}  // namespace e2e
