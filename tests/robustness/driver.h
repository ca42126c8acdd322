// The real program driven in-process on offscreen Qt: runtime, the player's
// description and window, controls, the media layer on a private sound
// server. Opens go through drops, plays and stops through button clicks.
#pragma once

#include <QWidget>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "test_support/pulse_server.h"

namespace robustness {

inline constexpr char kPlaying[] = "\xE6\x92\xAD\xE6\x94\xBE\xE7\x8A\xB6\xE6\x80\x81";  // 播放状态
inline constexpr char kStopped[] = "\xE5\x81\x9C\xE6\xAD\xA2\xE7\x8A\xB6\xE6\x80\x81";  // 停止状态
inline constexpr char kUnknown[] = "\xE6\x9C\xAA\xE7\x9F\xA5\xE7\x8A\xB6\xE6\x80\x81";  // 未知状态

inline constexpr char kPlayButton[] = "\xE6\x92\xAD\xE6\x94\xBE";   // 播放
inline constexpr char kPauseButton[] = "\xE6\x9A\x82\xE5\x81\x9C";  // 暂停
inline constexpr char kStopButton[] = "\xE5\x81\x9C\xE6\xAD\xA2";   // 停止

// One private sound server per test process; its null sink takes the sound.
const test_support::PulseServer& Sound();

class Driver {
 public:
  Driver();  // starts the program; check started() before use
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  bool started() const { return window_ != nullptr; }
  // Drops one file on the window (the program opens it); milliseconds taken.
  int64_t Drop(const std::string& path);
  // Clicks the button with this caption; milliseconds until the click returned.
  int64_t Click(const char* caption_utf8);
  // Lets the event loop run, ticks included.
  static void Pump(int ms);
  // The state box's text as UTF-8.
  std::string State();
  // Marks the state box and waits up to `timeout_ms` for a tick to overwrite it.
  std::string StateAtNextTick(int timeout_ms = 3000);
  // Timer ticks seen so far (each asks the device for its mode).
  int64_t ticks() const { return *ticks_; }
  // The timer's interval, through the runtime's property write.
  void SetTickInterval(int ms);

 private:
  QWidget* window_ = nullptr;
  std::shared_ptr<int64_t> ticks_ = std::make_shared<int64_t>(0);
};

// What the process holds, for leak checks.
size_t OpenFds();
int64_t ResidentKb();
// Gives freed heap back to the system first, so growth is what stays in use.
int64_t ResidentKbTrimmed();

// GLib criticals and warnings logged since the process started (GStreamer's
// g_return_if_fail among them); they are still printed.
int64_t Criticals();
int64_t Warnings();

}  // namespace robustness
