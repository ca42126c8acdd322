// A buffered reader for libmpg123: the library's own file reader makes two
// system calls per frame; a window of the file read at once makes one per
// window.
#pragma once

#include <mpg123.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <vector>

namespace mci {

class WindowReader {
 public:
  using Clock = std::chrono::steady_clock;
  // Reads `fd` (kept open by the caller) in windows of `window_bytes`; no
  // window is read after `deadline`.
  WindowReader(int fd, size_t window_bytes, Clock::time_point deadline = Clock::time_point::max());

  // Set once a read stopped at the deadline: what was read is only a part.
  bool timed_out() const { return timed_out_; }
  // The errno of a read that failed, or 0.
  int read_error() const { return read_error_; }

  // Makes `handle` read through this reader; then mpg123_open_handle(handle, this).
  static bool Attach(mpg123_handle* handle);

  // Drops what was read, so that the next read sees the file as it is now.
  void Forget() { window_len_ = 0; }

  mpg123_ssize_t Read(void* out, size_t n);
  off_t Seek(off_t offset, int whence);

 private:
  bool Fill();

  int fd_ = -1;
  Clock::time_point deadline_;
  bool timed_out_ = false;
  int read_error_ = 0;
  off_t size_ = -1;  // when the file's size is known
  std::vector<unsigned char> window_;
  off_t window_start_ = 0;
  size_t window_len_ = 0;
  off_t pos_ = 0;
};

}  // namespace mci
