// Frame walk with libmpg123 through a buffered reader: the library's own file
// reader makes two system calls per frame, which costs tens of milliseconds on
// a long file; a large window brings that down to a couple.
#include "mp3_length.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace mci {
namespace {

class WindowReader {
 public:
  WindowReader(int fd, std::chrono::steady_clock::time_point deadline) : fd_(fd), deadline_(deadline) {}

  // Set once a read stopped at the deadline: what was walked is only a part.
  bool timed_out() const { return timed_out_; }

  mpg123_ssize_t Read(void* out, size_t n) {
    auto* dst = static_cast<unsigned char*>(out);
    size_t done = 0;
    while (done < n) {
      if (pos_ < window_start_ || pos_ >= window_start_ + static_cast<off_t>(window_len_)) {
        if (!Fill()) break;
      }
      const auto offset = static_cast<size_t>(pos_ - window_start_);
      const size_t take = std::min(n - done, window_len_ - offset);
      std::memcpy(dst + done, window_.data() + offset, take);
      done += take;
      pos_ += static_cast<off_t>(take);
    }
    return static_cast<mpg123_ssize_t>(done);
  }

  off_t Seek(off_t offset, int whence) {
    off_t target = offset;
    if (whence == SEEK_CUR) target = pos_ + offset;
    if (whence == SEEK_END) {
      const off_t end = lseek(fd_, 0, SEEK_END);
      if (end < 0) return -1;
      target = end + offset;
    }
    if (target < 0) return -1;
    pos_ = target;
    return pos_;
  }

 private:
  // The deadline is checked once a window, so a large or slow file stops within one read of it.
  bool Fill() {
    if (std::chrono::steady_clock::now() >= deadline_) {
      timed_out_ = true;
      return false;
    }
    const ssize_t got = pread(fd_, window_.data(), window_.size(), pos_);
    if (got <= 0) return false;
    window_start_ = pos_;
    window_len_ = static_cast<size_t>(got);
    return true;
  }

  static constexpr size_t kWindowBytes = 256 * 1024;
  int fd_ = -1;
  std::chrono::steady_clock::time_point deadline_;
  bool timed_out_ = false;
  std::vector<unsigned char> window_ = std::vector<unsigned char>(kWindowBytes);
  off_t window_start_ = 0;
  size_t window_len_ = 0;
  off_t pos_ = 0;
};

mpg123_ssize_t ReadThunk(void* handle, void* out, size_t n) {
  return static_cast<WindowReader*>(handle)->Read(out, n);
}
off_t SeekThunk(void* handle, off_t offset, int whence) {
  return static_cast<WindowReader*>(handle)->Seek(offset, whence);
}

}  // namespace

std::optional<int64_t> ScanMp3LengthMs(const char* path, std::chrono::steady_clock::time_point deadline) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  WindowReader reader(fd, deadline);
  std::optional<int64_t> length_ms;
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  if (handle != nullptr) {
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_replace_reader_handle(handle, ReadThunk, SeekThunk, nullptr) == MPG123_OK &&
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
