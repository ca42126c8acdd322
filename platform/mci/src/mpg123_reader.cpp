#include "mpg123_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mci {
namespace {

mpg123_ssize_t ReadThunk(void* handle, void* out, size_t n) {
  return static_cast<WindowReader*>(handle)->Read(out, n);
}
off_t SeekThunk(void* handle, off_t offset, int whence) {
  return static_cast<WindowReader*>(handle)->Seek(offset, whence);
}

}  // namespace

WindowReader::WindowReader(int fd, size_t window_bytes, Clock::time_point deadline)
    : fd_(fd), deadline_(deadline), window_(window_bytes) {
  struct stat st {};
  if (fstat(fd, &st) == 0) size_ = st.st_size;
}

bool WindowReader::Attach(mpg123_handle* handle) {
  return mpg123_replace_reader_handle(handle, ReadThunk, SeekThunk, nullptr) == MPG123_OK;
}

mpg123_ssize_t WindowReader::Read(void* out, size_t n) {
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
  // A failed read with nothing to give is the library's read error.
  if (done == 0 && read_error_ != 0) return -1;
  return static_cast<mpg123_ssize_t>(done);
}

off_t WindowReader::Seek(off_t offset, int whence) {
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

// The deadline is checked once a window, so a large or slow file stops within one read of it.
// A read at the end of the file has nothing left to read: a walk that got there is whole,
// however late the library asks once more.
bool WindowReader::Fill() {
  if (size_ >= 0 && pos_ >= size_) return false;
  if (Clock::now() >= deadline_) {
    timed_out_ = true;
    return false;
  }
  ssize_t got = -1;
  do {
    got = pread(fd_, window_.data(), window_.size(), pos_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) read_error_ = errno;
  if (got <= 0) return false;
  window_start_ = pos_;
  window_len_ = static_cast<size_t>(got);
  return true;
}

}  // namespace mci
