// One OnTimerTick of the real program (runtime, controls, media layer) while
// an MP3 plays, and the same with nothing open. Run with QT_QPA_PLATFORM=offscreen
// and ZORVAK_AUDIO_SINK set (for example "fakesink sync=true") where no sound card is.
#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/platform.h"
#include "player/program.h"
#include "runtime/commands.h"
#include "runtime/host.h"

namespace {

std::string MakeTone(const std::string& dir) {
  const std::string wav = dir + "/tone.wav";
  const std::string mp3 = dir + "/tone.mp3";
  const std::string make = "sox -q -V1 -r 44100 -n -c 1 -b 16 '" + wav +
                           "' synth 120 sine 440 vol 0.5 && lame --quiet -b 128 '" + wav + "' '" +
                           mp3 + "'";
  return std::system(make.c_str()) == 0 ? mp3 : std::string();
}

void StartProgram() {
  app::InstallPlatform();
  rt::NotifyRuntime(rt::kNotifyInitRuntime);
  rt::LoadStartWindow(player::kMainWindow);
}

// Opens through the media player's command as the Open handler does, then
// clicks Play through its handler.
bool OpenAndPlay(const std::string& path) {
  const rt::ValueRecord args[] = {
      rt::UnitRef(player::kMainWindow, player::kMediaPlayer, player::kMediaPlayerType),
      rt::TextArg(path.c_str())};
  if (rt::LowInt(rt::CallLibraryCommand(rt::cmd::kOpenMedia, 2, 2, args).value) != 1) return false;
  player::Handlers().entries[player::kHandlerPlayClicked](nullptr, 0);
  return true;
}

void Tick(benchmark::State& state) {
  const rt::EventHandler tick = player::Handlers().entries[player::kHandlerTimerTick];
  for (auto _ : state) tick(nullptr, 0);
}

std::string tone_path;

void BM_TickWhilePlaying(benchmark::State& state) {
  if (!OpenAndPlay(tone_path)) {
    state.SkipWithError("the tone could not be opened");
    return;
  }
  Tick(state);
  const rt::ValueRecord player_ref =
      rt::UnitRef(player::kMainWindow, player::kMediaPlayer, player::kMediaPlayerType);
  if (rt::LowInt(rt::CallLibraryCommand(rt::cmd::kGetPlayState, 2, 1, &player_ref).value) != 1) {
    state.SkipWithError("the tone was not playing throughout");
  }
}

void BM_TickWithNothingOpen(benchmark::State& state) {
  const rt::ValueRecord args[] = {
      rt::UnitRef(player::kMainWindow, player::kMediaPlayer, player::kMediaPlayerType),
      rt::TextArg("")};
  rt::CallLibraryCommand(rt::cmd::kOpenMedia, 2, 2, args);
  Tick(state);
}

BENCHMARK(BM_TickWhilePlaying);
BENCHMARK(BM_TickWithNothingOpen);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string dir = (std::filesystem::temp_directory_path() / "tick-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return 1;
  tone_path = MakeTone(dir);
  StartProgram();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rt::host::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
