// Open of a 10-minute MP3 up to the stopped, pre-rolled device, and one timer
// tick's queries ("status mode" + "status position") while it plays; both to a
// clocked fake sink and to a private sound server's null sink.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "mci/mci.h"
#include "test_support/fixtures.h"
#include "test_support/pulse_server.h"

namespace {

// These values are the benchmarks' argument: pulse:0 in the report is the fake sink, pulse:1 the
// sound server.
enum SinkKind { kFakeSink = 0, kPulse = 1 };

// Created on the first call, so a run of only the fake sink creates no server. It is never
// deleted, so its destructor does not run at exit.
test_support::PulseServer& Server() {
  static auto* server = new test_support::PulseServer();
  return *server;
}

// Sets the sink before the caller opens its device. On false the error is already recorded in the
// state, and the caller must return without entering its loop.
bool UseSink(benchmark::State& state) {
  if (state.range(0) == kPulse) {
    if (!Server().running()) {
      state.SkipWithError("no sound server");
      return false;
    }
    setenv("ZORVAK_AUDIO_SINK", Server().GstSinkDescription().c_str(), 1);
  } else {
    setenv("ZORVAK_AUDIO_SINK", "fakesink sync=true", 1);
  }
  return true;
}

void BM_OpenLongMp3(benchmark::State& state) {
  if (!UseSink(state)) return;
  const std::string& path = test_support::FixturePath(test_support::Fixture::kLongVbr);
  for (auto _ : state) {
    const mci::ErrorCode e = mci::Open("MPEGvideo", path.c_str(), "b");
    state.PauseTiming();
    if (e != mci::kSuccess) {
      state.SkipWithError(mci::ErrorText(e).c_str());
      break;
    }
    // Closing frees the alias "b" for the next open and stays outside the measured time.
    mci::SendString("close b", nullptr, 0);
    state.ResumeTiming();
  }
}
// One open per repetition, so the aggregates are taken over 30 single opens for each sink.
BENCHMARK(BM_OpenLongMp3)
    ->ArgName("pulse")
    ->Arg(kFakeSink)
    ->Arg(kPulse)
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_StatusTick(benchmark::State& state) {
  if (!UseSink(state)) return;
  const std::string& path = test_support::FixturePath(test_support::Fixture::kLongVbr);
  if (mci::Open("MPEGvideo", path.c_str(), "b") != mci::kSuccess || mci::SendString("play b", nullptr, 0) != 0) {
    state.SkipWithError("cannot play");
    return;
  }
  char mode[32];
  char position[32];
  // One iteration is both queries, so the reported time is for the pair.
  for (auto _ : state) {
    mci::SendString("status b mode", mode, sizeof mode);
    mci::SendString("status b position", position, sizeof position);
    benchmark::DoNotOptimize(mode);
    benchmark::DoNotOptimize(position);
  }
  mci::SendString("close b", nullptr, 0);
}
BENCHMARK(BM_StatusTick)
    ->ArgName("pulse")
    ->Arg(kFakeSink)
    ->Arg(kPulse)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
