// Frame walk with libmpg123 through a buffered reader: the library's own file
// reader makes two system calls per frame, which costs tens of milliseconds on
// a long file; a large window brings that down to a couple.
#include "mp3_length.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>

#include "mpg123_reader.h"

namespace mci {
namespace {

constexpr size_t kWalkWindowBytes = 256 * 1024;

// Length in bytes of the MPEG audio frame whose header starts at h, or 0 when
// the four bytes are no usable header (free-format bit rates count as unusable).
size_t FrameBytes(const unsigned char* h) {
  if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0) return 0;
  const int version = (h[1] >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
  const int layer = (h[1] >> 1) & 3;    // 1: III, 2: II, 3: I
  const int bitrate_index = h[2] >> 4;
  const int rate_index = (h[2] >> 2) & 3;
  if (version == 1 || layer == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3) return 0;
  static constexpr int kKbps[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // 1, I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // 1, II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // 1, III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // 2 and 2.5, I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // 2 and 2.5, II and III
  };
  static constexpr int kRates[3] = {44100, 48000, 32000};
  const bool v1 = version == 3;
  const int table = v1 ? 3 - layer : (layer == 3 ? 3 : 4);
  const int64_t bps = int64_t{kKbps[table][bitrate_index]} * 1000;
  const int rate = kRates[rate_index] >> (v1 ? 0 : version == 2 ? 1 : 2);
  const int padding = (h[2] >> 1) & 1;
  if (layer == 3) return static_cast<size_t>((12 * bps / rate + padding) * 4);
  const int64_t per_frame = (layer == 1 && !v1) ? 72 : 144;
  return static_cast<size_t>(per_frame * bps / rate + padding);
}

}  // namespace

MpegAudioLayout SniffMpegAudio(const char* path) {
  MpegAudioLayout layout;
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return layout;
  unsigned char head[10] = {};
  off_t audio_at = 0;
  if (pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) && std::memcmp(head, "ID3", 3) == 0 &&
      head[3] != 0xff && head[4] != 0xff && ((head[6] | head[7] | head[8] | head[9]) & 0x80) == 0) {
    const off_t body = (off_t{head[6]} << 21) | (off_t{head[7]} << 14) | (off_t{head[8]} << 7) | head[9];
    audio_at = 10 + body + ((head[5] & 0x10) != 0 ? 10 : 0);  // a footer repeats the header
  }
  // Two headers that agree in sync, version, layer and rate: one alone is often a chance match.
  unsigned char frames[4096] = {};
  const ssize_t got = pread(fd, frames, sizeof frames, audio_at);
  if (got >= 4) {
    const size_t first = FrameBytes(frames);
    if (first > 0 && first + 4 <= static_cast<size_t>(got) && FrameBytes(frames + first) > 0 &&
        frames[first + 1] == frames[1] && (frames[first + 2] & 0x0c) == (frames[2] & 0x0c)) {
      layout.frames = true;
    }
  }
  close(fd);
  return layout;
}

std::optional<int64_t> ScanMp3LengthMs(const char* path, std::chrono::steady_clock::time_point deadline) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  WindowReader reader(fd, kWalkWindowBytes, deadline);
  std::optional<int64_t> length_ms;
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  if (handle != nullptr) {
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (WindowReader::Attach(handle) &&
        mpg123_open_handle(handle, &reader) == MPG123_OK &&
        mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK && rate > 0) {
      // Before the walk the library knows the length from a frame-count
      // header, or estimates it from the file's size and the first frames.
      const off_t estimate = mpg123_length(handle);
      const bool walked = mpg123_scan(handle) == MPG123_OK && !reader.timed_out();
      const off_t samples = walked ? mpg123_length(handle) : estimate;
      if (samples > 0) length_ms = static_cast<int64_t>(samples) * 1000 / rate;
    }
    mpg123_close(handle);
    mpg123_delete(handle);
  }
  close(fd);
  return length_ms;
}

}  // namespace mci
