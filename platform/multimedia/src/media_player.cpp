// The media player and recording-wave display units.
#include "media_player.h"

#include <mci/mci.h>

#include <cstdint>

namespace multimedia {
namespace {

// One alias per player for the whole process, so two players never share a device.
uint64_t next_alias_number = 1;

}  // namespace

MediaPlayer::MediaPlayer() : alias_("zmedia" + std::to_string(next_alias_number++)) {}

MediaPlayer::~MediaPlayer() {
  const std::string command = "close " + alias_;
  mci::SendString(command.c_str(), nullptr, 0);
}

rt::Unit* CreateMediaPlayer(const rt::CreateArgs&) { return new MediaPlayer(); }
rt::Unit* CreateWaveInForm(const rt::CreateArgs&) { return new WaveInForm(); }

}  // namespace multimedia
