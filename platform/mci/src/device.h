// One open media device: a file in a playback pipeline, driven from one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "command.h"
#include "mci/mci.h"

namespace mci {

enum class Mode { kStopped, kPlaying, kPaused };

// Why an open or a playback failed: a line for people, and what the engine
// said (empty when the failure was found before the engine saw the file).
struct DeviceError {
  std::string reason;
  std::string domain;  // e.g. "gst-stream-error-quark"
  int code = 0;
  std::string message;
  std::string debug;
};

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
  // The engine's last error on this device; empty reason when there was none.
  virtual const DeviceError& LastError() const = 0;
};

// Opens the regular file at `path` (checked by the caller) and pre-rolls it,
// stopped at 0. Fails within a few seconds whatever the file holds, and then
// says why in `why`.
ErrorCode OpenDevice(const char* path, std::unique_ptr<Device>& out, DeviceError& why);

// How long a command waits for a state change or a seek before it returns
// (3 s); the change goes on after that. Tests shorten it to show a slow engine.
void SetStateWaitBound(std::chrono::milliseconds bound);

// Writes one line on standard error: `zorvak: <what> "<path>": <reason>`,
// with control bytes, quotes and backslashes of the path escaped.
void WriteErrorLine(const char* what, const std::string& path, const std::string& reason);

}  // namespace mci
