// Event handlers of the main window: the Open, Play, Pause and Stop buttons,
// the files-dropped event and the timer tick. They keep no state; everything
// lives in the controls and is reached through the runtime's operations.
#include "player/handlers.h"

#include <cstring>

#include "player/program.h"
#include "player/truncate.h"
#include "runtime/codes.h"
#include "runtime/commands.h"
#include "runtime/runtime.h"

namespace player {
namespace {

constexpr rt::PropertyIndex kEditContent = 8;
constexpr rt::PropertyIndex kDialogFileName = 10;
constexpr rt::PropertyIndex kDialogFilter = 11;
constexpr rt::PropertyIndex kSliderMaximum = 18;
constexpr rt::PropertyIndex kSliderPosition = 19;

// The multimedia library's place in the program's library table.
constexpr int32_t kMultimediaPlace = 2;

constexpr rt::ValueRecord kMediaPlayerRef = rt::UnitRef(kMainWindow, kMediaPlayer, kMediaPlayerType);
constexpr rt::ValueRecord kFileDialogRef = rt::UnitRef(kMainWindow, kFileDialog, kFileDialogType);

const char* PoolText(size_t offset) { return reinterpret_cast<const char*>(ConstantPool() + offset); }

double PoolThousand() {
  double thousand = 0;
  std::memcpy(&thousand, ConstantPool() + kPoolThousand, sizeof thousand);
  return thousand;
}

uint64_t ReadText(rt::UnitId unit, rt::PropertyIndex index) {
  return rt::ReadControlProperty(kMainWindow, unit, index, rt::kWholeValue);
}

void Write(rt::UnitId unit, rt::PropertyIndex index, uint64_t value) {
  rt::WriteControlProperty(kMainWindow, unit, index, rt::kWholeValue, value);
}

void Release(uint64_t text) {
  if (text != 0) rt::FreeMemory(rt::AsText(text));
}

// A null text becomes the pool's empty text before it reaches a command.
rt::ValueRecord TextOrEmpty(uint64_t text) {
  return text != 0 ? rt::ValueRecord{text, rt::kValueText} : rt::TextArg(PoolText(kPoolEmptyText));
}

void OpenMedia(uint64_t file_name) {
  const rt::ValueRecord args[] = {kMediaPlayerRef, TextOrEmpty(file_name)};
  rt::CallLibraryCommand(rt::cmd::kOpenMedia, kMultimediaPlace, 2, args);
}

rt::ValueRecord PlayerCommand(int32_t command) {
  return rt::CallLibraryCommand(command, kMultimediaPlace, 1, &kMediaPlayerRef);
}

}  // namespace

void OnFilesDropped(const uintptr_t* args, int32_t argc) {
  // The argument is the address of the drop target's text variable; a missing
  // one reads as a variable that holds null.
  const char* dropped =
      (argc >= 1 && args != nullptr && args[0] != 0) ? *reinterpret_cast<const char* const*>(args[0]) : nullptr;
  const rt::ValueRecord to_text = rt::TextArg(dropped != nullptr ? dropped : PoolText(kPoolEmptyText));
  const uint64_t a = rt::CallCoreCommand(rt::cmd::kToText, 1, &to_text).value;
  Write(kStateBox, kEditContent, a);
  Release(a);
  const uint64_t b = ReadText(kStateBox, kEditContent);
  Write(kFileDialog, kDialogFileName, b);
  Release(b);
  const uint64_t c = ReadText(kFileDialog, kDialogFileName);
  OpenMedia(c);
  Release(c);
}

void OnOpenClicked(const uintptr_t*, int32_t) {
  Write(kFileDialog, kDialogFilter, rt::TextValue(PoolText(kPoolMp3Filter)));
  const rt::ValueRecord shown = rt::CallCoreCommand(rt::cmd::kOpenCommonDialog, 1, &kFileDialogRef);
  if (rt::LowInt(shown.value) != rt::kDialogConfirmed) return;
  const uint64_t a = ReadText(kFileDialog, kDialogFileName);
  Write(kPathBox, kEditContent, a);
  Release(a);
  const uint64_t b = ReadText(kFileDialog, kDialogFileName);
  OpenMedia(b);
  Release(b);
}

void OnPlayClicked(const uintptr_t*, int32_t) {
  const rt::ValueRecord args[] = {kMediaPlayerRef, rt::IntArg(-1), rt::AbsentArg()};
  rt::CallLibraryCommand(rt::cmd::kPlayMedia, kMultimediaPlace, 3, args);
  const int32_t length_s = rt::LowInt(PlayerCommand(rt::cmd::kGetMediaLength).value);
  Write(kProgressSlider, kSliderMaximum, rt::IntValue(length_s));
}

void OnPauseClicked(const uintptr_t*, int32_t) { PlayerCommand(rt::cmd::kTogglePause); }

void OnStopClicked(const uintptr_t*, int32_t) { PlayerCommand(rt::cmd::kStopMedia); }

void OnTimerTick(const uintptr_t*, int32_t) {
  const int32_t state = rt::LowInt(PlayerCommand(rt::cmd::kGetPlayState).value);
  switch (state) {
    case rt::play_state::kUnknown: Write(kStateBox, kEditContent, rt::TextValue(PoolText(kPoolUnknownState))); break;
    case rt::play_state::kPlaying: Write(kStateBox, kEditContent, rt::TextValue(PoolText(kPoolPlayingState))); break;
    case rt::play_state::kStopped:
    case rt::play_state::kPaused: Write(kStateBox, kEditContent, rt::TextValue(PoolText(kPoolStoppedState))); break;
    default: break;  // no such state: the box keeps its text
  }
  const int32_t position_ms = rt::LowInt(PlayerCommand(rt::cmd::kGetPlayPosition).value);
  const int64_t position_s = TruncateToInt64(static_cast<double>(position_ms) / PoolThousand());
  Write(kProgressSlider, kSliderPosition, uint64_t{static_cast<uint32_t>(position_s)});
}

}  // namespace player
