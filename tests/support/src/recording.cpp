// parecord of a null sink's monitor, and level measurements on 16-bit WAV data.
#include "test_support/recording.h"

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "test_support/process.h"
#include "test_support/pulse_server.h"

namespace test_support {
namespace {

// A WAV header and some 20 ms of sound.
constexpr uintmax_t kRecordingBytes = 4096;

}  // namespace

MonitorRecorder::MonitorRecorder(const PulseServer& server, std::string wav_path) : path_(std::move(wav_path)) {
  std::error_code error;
  std::filesystem::remove(path_, error);  // a file from before would look like a recording under way
  pid_ = StartProgram({"parecord", "--server=" + server.address(), "--device=" + server.monitor_name(),
                       "--file-format=wav", "--format=s16le", "--rate=44100", "--channels=2",
                       "--latency-msec=20", path_});
  // The recorder takes a while to connect, longer on a loaded machine: sound
  // played before then would be missing from the file. Its first samples on
  // disk say it records.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    const uintmax_t size = std::filesystem::file_size(path_, error);
    if (!error && size >= kRecordingBytes) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

MonitorRecorder::~MonitorRecorder() { Stop(); }

void MonitorRecorder::Stop() {
  if (pid_ > 0) StopProgram(pid_, SIGINT);  // SIGINT lets parecord finish the WAV header
  pid_ = -1;
}

int64_t Wav::DurationMs() const {
  if (rate_hz <= 0 || channels <= 0) return 0;
  return static_cast<int64_t>(samples.size()) / channels * 1000 / rate_hz;
}

Wav ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wav wav;
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, data.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, data.data() + at, 2);
    return v;
  };
  if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) return {};
  size_t at = 12;
  while (at + 8 <= data.size()) {
    const std::string id = data.substr(at, 4);
    size_t size = u32(at + 4);
    const size_t body = at + 8;
    if (id == "fmt " && body + 16 <= data.size()) {
      if (u16(body) != 1 || u16(body + 14) != 16) return {};
      wav.channels = u16(body + 2);
      wav.rate_hz = static_cast<int>(u32(body + 4));
    } else if (id == "data") {
      // A recorder stopped abruptly may leave the size unset: take what is there.
      if (size == 0 || size == 0xffffffffu || body + size > data.size()) size = data.size() - body;
      wav.samples.resize(size / 2);
      std::memcpy(wav.samples.data(), data.data() + body, wav.samples.size() * 2);
      return wav;
    }
    at = body + size + (size & 1);
  }
  return {};
}

std::vector<double> RmsPerWindowDb(const Wav& wav, int window_ms) {
  std::vector<double> out;
  if (wav.rate_hz <= 0 || wav.channels <= 0 || window_ms <= 0) return out;
  const size_t window = static_cast<size_t>(wav.rate_hz) * static_cast<size_t>(window_ms) / 1000 *
                        static_cast<size_t>(wav.channels);
  for (size_t start = 0; start + window <= wav.samples.size(); start += window) {
    double sum = 0;
    for (size_t i = start; i < start + window; ++i) {
      const double s = wav.samples[i] / 32768.0;
      sum += s * s;
    }
    const double rms = std::sqrt(sum / static_cast<double>(window));
    out.push_back(rms > 0 ? 20.0 * std::log10(rms) : -200.0);
  }
  return out;
}

int64_t NonSilentMs(const Wav& wav, double threshold_db, int window_ms) {
  int64_t loud = 0;
  for (double db : RmsPerWindowDb(wav, window_ms)) {
    if (db > threshold_db) loud += window_ms;
  }
  return loud;
}

std::vector<LoudSpan> LoudSpans(const Wav& wav, double threshold_db, int window_ms, int bridge_ms) {
  const std::vector<double> levels = RmsPerWindowDb(wav, window_ms);
  std::vector<LoudSpan> spans;
  size_t i = 0;
  while (i < levels.size()) {
    if (levels[i] <= threshold_db) {
      ++i;
      continue;
    }
    // Extend over loud windows and over quiet gaps of at most bridge_ms.
    size_t end = i;  // one past the last loud window
    size_t j = i;
    while (j < levels.size()) {
      if (levels[j] > threshold_db) {
        end = ++j;
        continue;
      }
      size_t quiet = j;
      while (quiet < levels.size() && levels[quiet] <= threshold_db) ++quiet;
      if (quiet == levels.size() || static_cast<int64_t>(quiet - j) * window_ms > bridge_ms) break;
      j = quiet;
    }
    LoudSpan span;
    span.start_ms = static_cast<int64_t>(i) * window_ms;
    span.length_ms = static_cast<int64_t>(end - i) * window_ms;
    for (size_t k = i + 1; k + 1 < end; ++k) span.inner_db.push_back(levels[k]);
    spans.push_back(std::move(span));
    i = end;
  }
  return spans;
}

}  // namespace test_support
