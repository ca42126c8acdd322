// The media player's commands: each names its player by a UnitRef in args[0]
// and speaks to the device with command strings under the player's alias.
#include "media_commands.h"

#include <mci/mci.h>
#include <text/gbk.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_type.h"
#include "media_player.h"
#include "runtime/codes.h"
#include "services.h"

namespace multimedia {
namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr size_t kReplySize = 128;

// Null when there is no first argument, when the library is not started, or when the unit is
// missing or of another type, since dynamic_cast passes null through. Callers must test for it
// before touching the player.
MediaPlayer* FindPlayer(int32_t argc, const rt::ValueRecord* args) {
  const rt::RuntimeServices* services = Services();
  if (argc < 1 || args == nullptr || services == nullptr || services->find_unit == nullptr) {
    return nullptr;
  }
  return dynamic_cast<MediaPlayer*>(services->find_unit(args[0].value));
}

// For commands whose reply text is not needed; the caller learns only whether the device accepted.
bool Send(const std::string& command) {
  return mci::SendString(command.c_str(), nullptr, 0) == mci::kSuccess;
}

// The device's answer, or false when it refused the query.
bool Query(const std::string& command, std::string& answer) {
  // The zero fill makes the answer an empty string if a successful command writes no text.
  std::array<char, kReplySize> reply{};
  if (mci::SendString(command.c_str(), reply.data(), reply.size()) != mci::kSuccess) return false;
  answer = reply.data();
  return true;
}

// A whole decimal number, white space around it allowed; false for anything else.
bool ParseInteger(const std::string& answer, int64_t& number) {
  const char* begin = answer.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an old ERANGE would otherwise reject
  // a good number.
  errno = 0;
  const long long parsed = std::strtoll(begin, &end, 10);
  if (end == begin || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  // Anything left after the number rejects it: "1500 " gives 1500, while "1500 ms" stops at the
  // 'm' and fails.
  if (*end != '\0') return false;
  number = parsed;
  return true;
}

// A plain cast would change large values: 3000000000 becomes 2147483647 here instead of a negative
// number.
int32_t ClampToInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void SetInt(rt::ValueRecord& result, int32_t v) { result.value = rt::IntValue(v); }

}  // namespace

void OpenMedia(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args) {
  MediaPlayer* player = FindPlayer(argc, args);
  if (player == nullptr) return;
  // The old file goes whatever becomes of the new one.
  Send("close " + player->alias());
  const char* name = argc >= 2 ? rt::AsText(args[1].value) : nullptr;
  player->file_name = name != nullptr ? name : "";
  // The device is chosen from the stored GBK name, but the file is opened by the converted path.
  // The close above frees the alias, which stays the same for the player's whole life.
  const std::string path = text::GbkToFileName(player->file_name);
  const mci::ErrorCode code =
      mci::Open(DeviceTypeFor(player->file_name), path.c_str(), player->alias().c_str());
  SetInt(result, code == mci::kSuccess ? 1 : 0);
}

void PlayMedia(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args) {
  MediaPlayer* player = FindPlayer(argc, args);
  if (player == nullptr) return;
  // Cleared before the command is sent, so the next TogglePause pauses even if this play is
  // refused.
  player->pause_toggle = false;
  // An absent start is no start position, as -1 is.
  const int32_t from = (argc >= 2 && args[1].type != rt::kValueAbsent) ? rt::LowInt(args[1].value) : -1;
  if (argc >= 3 && args[2].type != rt::kValueAbsent) {
    // Services() needs no null test here, because FindPlayer has already returned a player. A unit
    // without a widget leaves the earlier video window in place.
    rt::Unit* window = Services()->find_unit(args[2].value);
    if (window != nullptr && window->widget() != nullptr) player->video_window = window->widget();
  }
  std::string command = "play " + player->alias();
  // Zero is a real position: 0 sends " from 0", while -1 sends no start at all.
  if (from != -1) command += " from " + std::to_string(from);
  SetInt(result, Send(command) ? 1 : 0);
}

void GetMediaLength(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args) {
  MediaPlayer* player = FindPlayer(argc, args);
  if (player == nullptr) return;
  // The division below relies on the length being in milliseconds, so the format is set before the
  // query.
  Send("set " + player->alias() + " time format milliseconds");
  std::string answer;
  int64_t length_ms = 0;
  if (!Query("status " + player->alias() + " length", answer) || !ParseInteger(answer, length_ms)) {
    return;
  }
  // Integer division drops the part second: 61999 ms gives 61. Dividing before clamping lets
  // lengths beyond the 32-bit millisecond range through intact.
  SetInt(result, ClampToInt32(length_ms / kMsPerSecond));
}

void TogglePause(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args) {
  MediaPlayer* player = FindPlayer(argc, args);
  if (player == nullptr) return;
  // The command must be built before the flag flips, as it depends on the old value: clear sends
  // "pause", set sends "resume".
  const std::string command = (player->pause_toggle ? "resume " : "pause ") + player->alias();
  player->pause_toggle = !player->pause_toggle;
  SetInt(result, Send(command) ? 1 : 0);
}

void StopMedia(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args) {
  MediaPlayer* player = FindPlayer(argc, args);
  if (player == nullptr) return;
  // A refused stop leaves both the position and the result untouched.
  if (!Send("stop " + player->alias())) return;
  // Rewinds, so that a later play without a start position begins at the beginning. The result is
  // 1 even if this seek is refused.
  Send("seek " + player->alias() + " to start");
  SetInt(result, 1);
}

void GetPlayState(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args) {
  MediaPlayer* player = FindPlayer(argc, args);
  if (player == nullptr) return;
  std::string mode;
  if (!Query("status " + player->alias() + " mode", mode)) return;
  // The match is exact and case-sensitive; for any other mode the result is not written.
  if (mode == "playing") SetInt(result, rt::play_state::kPlaying);
  else if (mode == "stopped") SetInt(result, rt::play_state::kStopped);
  else if (mode == "paused") SetInt(result, rt::play_state::kPaused);
}

void GetPlayPosition(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args) {
  // Written first so that every early return below reports -1, which stays distinct from position
  // 0.
  SetInt(result, -1);
  MediaPlayer* player = FindPlayer(argc, args);
  if (player == nullptr) return;
  std::string answer;
  int64_t position_ms = 0;
  if (!Query("status " + player->alias() + " position", answer) || !ParseInteger(answer, position_ms)) {
    return;
  }
  // Kept in milliseconds, unlike the length, which is given in seconds.
  SetInt(result, ClampToInt32(position_ms));
}

}  // namespace multimedia
