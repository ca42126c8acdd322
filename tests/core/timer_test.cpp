// Timer: ticks through the event loop from creation, never before a tick is due,
// at its real interval without drift; restarts on a write, stops when destroyed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "fixture.h"

namespace testing_rt {
namespace {

constexpr int kDeadlineMs = 5000;
constexpr int32_t kIntervalMs = 100;

class TimerTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    runtime.handler = [this](const rt::EventArgRecord*, int32_t) { stamps_ms.push_back(Ms()); };
  }
  BlockWriter Block(uint32_t interval_ms) { return std::move(BlockWriter().Word(1).Word(interval_ms)); }
  // Milliseconds since the clock was last started, with fractions.
  double Ms() const { return static_cast<double>(clock.nsecsElapsed()) / 1e6; }
  // Spins the event loop until `ticks` events arrived or the deadline passed.
  void RunUntil(size_t ticks, int deadline_ms = kDeadlineMs) {
    QElapsedTimer spent;
    spent.start();
    while (runtime.events.size() < ticks && spent.elapsed() < deadline_ms)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  // Lets the loop run for a while, whatever arrives.
  void RunFor(int ms) { RunUntil(SIZE_MAX, ms); }

  QElapsedTimer clock;
  std::vector<double> stamps_ms;  // when each tick reached the runtime, from the clock's start
};

// Tick k (from 0) is due (k + 1) intervals after the start; none may come before that,
// which also rules out bunched ticks and a fast rate. Over `run_ms` at least half the
// due ticks must arrive (a busy machine may merge some): a timer three times too slow
// gives a third.
void ExpectCadence(const std::vector<double>& stamps, double start_ms, int run_ms) {
  ASSERT_GE(stamps.size(), 5u) << "too few ticks to judge the cadence";
  for (size_t k = 0; k < stamps.size(); ++k)
    EXPECT_GE(stamps[k] - start_ms, static_cast<double>((k + 1) * kIntervalMs))
        << "tick " << k << " came before it was due";
  const size_t due = static_cast<size_t>(run_ms / kIntervalMs);
  EXPECT_GE(stamps.size() * 2, due) << "the timer runs slow: " << stamps.size() << " of " << due << " ticks";
  const double mean = (stamps.back() - stamps.front()) / static_cast<double>(stamps.size() - 1);
  double shortest = 1e9;
  for (size_t k = 1; k < stamps.size(); ++k) shortest = std::min(shortest, stamps[k] - stamps[k - 1]);
  std::printf("ticks %zu, first at %.2f ms, mean interval %.2f ms, shortest %.2f ms\n", stamps.size(),
              stamps.front() - start_ms, mean, shortest);
}

TEST_F(TimerTest, TicksAtTheIntervalFromCreationAndStopsWhenDestroyed) {
  clock.start();
  auto timer = Create(kTimer, Block(kIntervalMs).bytes, 0x1601001a);
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->widget(), nullptr);
  EXPECT_TRUE(runtime.events.empty()) << "no tick before the loop runs";
  RunFor(2050);
  ExpectCadence(stamps_ms, 0.0, 2050);
  for (const RaisedEvent& e : runtime.events) {
    EXPECT_EQ(e.unit, 0x1601001au);
    EXPECT_EQ(e.event, 0);
    EXPECT_TRUE(e.args.empty());
  }
  timer.reset();
  const size_t seen = runtime.events.size();
  RunFor(250);
  EXPECT_EQ(runtime.events.size(), seen);
}

TEST_F(TimerTest, TicksMissedWhileBusyComeAsOneAndTheCadenceHolds) {
  clock.start();
  auto timer = Create(kTimer, Block(kIntervalMs).bytes, 0x1601001a);
  ASSERT_TRUE(timer);
  std::this_thread::sleep_for(std::chrono::milliseconds(350));  // busy through three due times
  RunUntil(6);
  ASSERT_GE(stamps_ms.size(), 6u);
  // One tick for the busy stretch; the next is due at 400 ms, on the original cadence.
  EXPECT_GE(stamps_ms[0], 350.0);
  EXPECT_GE(stamps_ms[1], 400.0) << "a missed tick was delivered again";
  EXPECT_GE(stamps_ms[2], 500.0);
  // Back on the due times, not an interval after the busy stretch (450, 550, ...):
  // a busy machine may make any one tick late, but hardly all five.
  double least_late = 1e9;
  for (size_t k = 1; k < 6; ++k) least_late = std::min(least_late, stamps_ms[k] - (300.0 + 100.0 * static_cast<double>(k)));
  EXPECT_LT(least_late, 25.0) << "the ticks after the busy stretch lost the cadence";
}

TEST_F(TimerTest, IntervalZeroDoesNotRunAndAWriteRestartsIt) {
  auto timer = Create(kTimer);
  EXPECT_EQ(ReadInt(*timer, 8), 0);
  RunFor(250);
  EXPECT_TRUE(runtime.events.empty());
  clock.start();
  WriteInt(*timer, 8, kIntervalMs);
  EXPECT_EQ(ReadInt(*timer, 8), kIntervalMs);
  RunFor(1050);
  ExpectCadence(stamps_ms, 0.0, 1050);
  WriteInt(*timer, 8, -1);
  QCoreApplication::processEvents();
  const size_t seen = runtime.events.size();
  RunFor(250);
  EXPECT_EQ(runtime.events.size(), seen);
}

TEST_F(TimerTest, UnknownVersionOrShortBlockRefused) {
  EXPECT_FALSE(Create(kTimer, BlockWriter().Word(2).Word(100).bytes));
  EXPECT_FALSE(Create(kTimer, BlockWriter().Word(1).bytes));
  auto timer = Create(kTimer, Block(100).Word(7).bytes);
  ASSERT_TRUE(timer);
  EXPECT_EQ(ReadInt(*timer, 8), 100);
}

}  // namespace
}  // namespace testing_rt
