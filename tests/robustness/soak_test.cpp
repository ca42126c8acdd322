// Thousands of open, play and stop cycles and a long run of ticks through the
// real program: the runtime's live heap blocks, the open descriptors and the
// resident memory stay where they were after a warm-up.
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "runtime/host.h"
#include "test_support/fixtures.h"

namespace robustness {
namespace {

using test_support::Fixture;
using test_support::FixturePath;

// Generous: allocator and library caches settle in steps; a leak of one
// pipeline or one text per cycle is far above it.
constexpr int64_t kResidentGrowthKb = 8 * 1024;
constexpr size_t kFdGrowth = 2;

int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

struct Snapshot {
  size_t blocks = 0;
  size_t fds = 0;
  int64_t resident_kb = 0;
};

Snapshot Take() {
  Driver::Pump(300);  // let the last bus messages and deferred deletes go through
  return {rt::host::LiveBlocks(), OpenFds(), ResidentKbTrimmed()};
}

void ExpectNoGrowth(const Snapshot& before, const Snapshot& after, const char* what, long long count) {
  std::printf("%s: %lld; live blocks %zu -> %zu, fds %zu -> %zu, resident %lld -> %lld kB (%+lld kB)\n", what,
              count, before.blocks, after.blocks, before.fds, after.fds,
              static_cast<long long>(before.resident_kb), static_cast<long long>(after.resident_kb),
              static_cast<long long>(after.resident_kb - before.resident_kb));
  ::testing::Test::RecordProperty("resident_growth_kb", std::to_string(after.resident_kb - before.resident_kb));
  EXPECT_EQ(after.blocks, before.blocks);
  EXPECT_LE(after.fds, before.fds + kFdGrowth);
  EXPECT_LE(after.resident_kb - before.resident_kb, kResidentGrowthKb);
}

// ZORVAK_SOAK_CYCLES cycles (10000) or ZORVAK_SOAK_SECONDS (90), whichever ends first.
TEST(Soak, OpenPlayStopCyclesLeaveNothingBehind) {
  const std::string files[] = {FixturePath(Fixture::kToneCbr), FixturePath(Fixture::kVbrXing),
                               FixturePath(Fixture::kGarbage)};
  Driver program;
  ASSERT_TRUE(program.started());
  int64_t failed_drops = 0;
  auto cycle = [&](int i) {
    // Every tenth open is of a file that cannot play, for the error path.
    if (program.Drop(files[i % 10 == 9 ? 2 : i % 2]) < 0) ++failed_drops;
    program.Click(kPlayButton);
    if (i % 4 == 0) Driver::Pump(1);  // a tick now and then
    if (i % 8 == 0) program.Click(kPauseButton);
    program.Click(kStopButton);
  };
  constexpr int kWarmUp = 200;  // a whole number of rounds of ten
  for (int i = 0; i < kWarmUp; ++i) cycle(i);
  const Snapshot before = Take();

  const int cycles = EnvInt("ZORVAK_SOAK_CYCLES", 10000);
  const int64_t budget_ms = int64_t{EnvInt("ZORVAK_SOAK_SECONDS", 90)} * 1000;
  const int64_t ticks_before = program.ticks();
  QElapsedTimer clock;
  clock.start();
  int done = kWarmUp;
  while (done < cycles && clock.elapsed() < budget_ms) cycle(done++);
  // Both snapshots follow the failed open that ends a round of ten.
  while (done % 10 != 0) cycle(done++);
  const int64_t elapsed_ms = clock.elapsed();
  const Snapshot after = Take();

  std::printf("%d cycles (%d after warm-up) in %lld ms, %lld ticks\n", done, done - kWarmUp,
              static_cast<long long>(elapsed_ms), static_cast<long long>(program.ticks() - ticks_before));
  RecordProperty("cycles", done);
  EXPECT_EQ(failed_drops, 0);
  EXPECT_GT(done, kWarmUp);
  ExpectNoGrowth(before, after, "cycles", done);
  ASSERT_GE(program.Drop(files[1]), 0);
  program.Click(kPlayButton);
  EXPECT_EQ(program.StateAtNextTick(), kPlaying);
}

// ZORVAK_SOAK_TICK_SECONDS (30) of ticks at 1 ms: nothing open, then playing,
// then paused.
TEST(Soak, LongRunOfTicksLeavesNothingBehind) {
  Driver program;
  ASSERT_TRUE(program.started());
  const std::string file = FixturePath(Fixture::k205960ms);
  program.SetTickInterval(1);
  const int seconds = EnvInt("ZORVAK_SOAK_TICK_SECONDS", 30);
  auto phases = [&](int phase_ms) {
    program.Drop(test_support::FixtureDir() + "/none.mp3");
    Driver::Pump(phase_ms);
    program.Drop(file);
    program.Click(kPlayButton);
    Driver::Pump(phase_ms);
    program.Click(kPauseButton);
    Driver::Pump(phase_ms);
    program.Click(kStopButton);
  };
  phases(1000);
  const Snapshot before = Take();
  const int64_t ticks_before = program.ticks();
  phases(seconds * 1000 / 3);
  const int64_t ticks = program.ticks() - ticks_before;
  const Snapshot after = Take();
  RecordProperty("ticks", std::to_string(ticks));
  // Even a loaded machine gives far more than one tick per 10 ms asked.
  EXPECT_GT(ticks, int64_t{seconds} * 100);
  ExpectNoGrowth(before, after, "ticks", ticks);
}

}  // namespace
}  // namespace robustness
