// The media player and recording-wave display units.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "runtime/library.h"

namespace multimedia {

// Drives one media device under an alias of its own, fixed at creation. Has
// no settings, no own properties and raises no events.
class MediaPlayer final : public rt::Unit {
 public:
  MediaPlayer();
  ~MediaPlayer() override;
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  bool ReadProperty(int32_t, int32_t, uint64_t&) override { return false; }
  bool WriteProperty(int32_t, int32_t, uint64_t) override { return false; }

  const std::string& alias() const { return alias_; }
  // Decides whether the next TogglePause pauses (clear) or resumes (set).
  bool pause_toggle = false;
  // The name of the file last handed to OpenMedia, GBK.
  std::string file_name;
  // Where video would be shown; recorded only, the devices here play audio.
  QPointer<QWidget> video_window;

 private:
  std::string alias_;
};

// Opens no sound input, draws nothing, raises nothing.
class WaveInForm final : public rt::Unit {
 public:
  bool ReadProperty(int32_t, int32_t, uint64_t&) override { return false; }
  bool WriteProperty(int32_t, int32_t, uint64_t) override { return false; }
};

rt::Unit* CreateMediaPlayer(const rt::CreateArgs& args);
rt::Unit* CreateWaveInForm(const rt::CreateArgs& args);

}  // namespace multimedia
