// One open media device: a file in a playback pipeline, driven from one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "command.h"
#include "mci/mci.h"

namespace mci {

enum class Mode { kStopped, kPlaying, kPaused };

class Device {
 public:
  virtual ~Device() = default;
  // Each call first reads what the engine reported since the last call.
  virtual ErrorCode Play(int64_t from_ms, int64_t to_ms) = 0;
  virtual ErrorCode Pause() = 0;
  virtual ErrorCode Resume() = 0;
  virtual ErrorCode Stop() = 0;
  virtual ErrorCode Seek(Position to) = 0;
  virtual Mode CurrentMode() = 0;
  virtual int64_t PositionMs() = 0;
  virtual int64_t LengthMs() = 0;
};

// Opens the regular file at `path` (checked by the caller) and pre-rolls it,
// stopped at 0. Fails within a few seconds whatever the file holds.
ErrorCode OpenDevice(const char* path, std::unique_ptr<Device>& out);

}  // namespace mci
