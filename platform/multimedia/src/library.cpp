// The multimedia library's record: its component types and command table.
#include "multimedia/library.h"

#include <array>

#include "media_commands.h"
#include "media_player.h"
#include "runtime/commands.h"
#include "runtime/program.h"
#include "services.h"

namespace multimedia {
namespace {

// A copy, so the library never depends on how long the runtime keeps its record.
rt::RuntimeServices services_copy;
bool started = false;

constexpr uint32_t kFlags = rt::kTypeHasEvents | rt::kTypeNoFace;

// Indexed by the low half of the type code minus one; only 4 and 6 exist here.
const std::array<rt::DataTypeRecord, 6> kTypes{{
    {},
    {},
    {},
    {"\xC2\xBC\xD2\xF4\xD2\xF4\xB2\xA8", "WaveInForm", kFlags, &CreateWaveInForm},  // 录音音波
    {},
    {"\xC3\xBD\xCC\xE5\xB2\xA5\xB7\xC5", "MediaPlay", kFlags, &CreateMediaPlayer},  // 媒体播放
}};

constexpr std::array<rt::CommandRoutine, 7> kCommands = [] {
  std::array<rt::CommandRoutine, 7> table{};
  table[rt::cmd::kOpenMedia] = &OpenMedia;
  table[rt::cmd::kPlayMedia] = &PlayMedia;
  table[rt::cmd::kGetMediaLength] = &GetMediaLength;
  table[rt::cmd::kTogglePause] = &TogglePause;
  table[rt::cmd::kStopMedia] = &StopMedia;
  table[rt::cmd::kGetPlayState] = &GetPlayState;
  table[rt::cmd::kGetPlayPosition] = &GetPlayPosition;
  return table;
}();
static_assert(rt::cmd::kGetPlayPosition + 1 == kCommands.size());

void Notify(int32_t code, const rt::RuntimeServices* given) {
  started = code == rt::kLibraryStart && given != nullptr;
  services_copy = started ? *given : rt::RuntimeServices{};
}

const rt::LibraryRecord kLibrary{
    rt::kMultimediaLibraryId, kTypes.data(), static_cast<int32_t>(kTypes.size()),
    kCommands.data(), static_cast<int32_t>(kCommands.size()), &Notify,
};

}  // namespace

const rt::RuntimeServices* Services() { return started ? &services_copy : nullptr; }

const rt::LibraryRecord& MultimediaLibrary() { return kLibrary; }

}  // namespace multimedia
