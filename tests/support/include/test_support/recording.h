// Recording a sound server's monitor to a WAV file, and measuring what is in it.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

class PulseServer;

// Records `server`'s null-sink monitor (44.1 kHz, stereo, 16 bit) from
// construction until Stop() or destruction.
class MonitorRecorder {
 public:
  MonitorRecorder(const PulseServer& server, std::string wav_path);
  ~MonitorRecorder();
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;
  void Stop();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  pid_t pid_ = -1;
};

struct Wav {
  int rate_hz = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved
  int64_t DurationMs() const;
};

// Reads a 16-bit PCM WAV file; an empty Wav when it cannot.
Wav ReadWav(const std::string& path);

// RMS level in dBFS of each `window_ms` window, channels mixed.
std::vector<double> RmsPerWindowDb(const Wav& wav, int window_ms);

// Milliseconds of windows louder than `threshold_db`.
int64_t NonSilentMs(const Wav& wav, double threshold_db = -50.0, int window_ms = 10);

// A run of windows louder than the threshold, in milliseconds from the start.
struct LoudSpan {
  int64_t start_ms = 0;
  int64_t length_ms = 0;
  // Levels of the windows wholly inside the span: the first and last window,
  // which the sound's start or stop may cut, are left out.
  std::vector<double> inner_db;
};

// The loud runs of the recording; silences shorter than `bridge_ms` (a
// dropout, a window cut at a sample boundary) do not split a run.
std::vector<LoudSpan> LoudSpans(const Wav& wav, double threshold_db = -50.0, int window_ms = 10,
                                int bridge_ms = 60);

}  // namespace test_support
