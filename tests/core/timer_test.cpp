// Timer: ticks through the event loop from creation, restarts on a write, stops when destroyed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "fixture.h"

namespace testing_rt {
namespace {

constexpr int kDeadlineMs = 5000;

class TimerTest : public CoreTest {
 protected:
  BlockWriter Block(uint32_t interval_ms) { return std::move(BlockWriter().Word(1).Word(interval_ms)); }
  // Spins the event loop until `ticks` events arrived or the deadline passed.
  void RunUntil(size_t ticks, int deadline_ms = kDeadlineMs) {
    QElapsedTimer clock;
    clock.start();
    while (runtime.events.size() < ticks && clock.elapsed() < deadline_ms)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  // Lets the loop run for a while, whatever arrives.
  void RunFor(int ms) { RunUntil(SIZE_MAX, ms); }
};

TEST_F(TimerTest, TicksFromCreationAndStopsWhenDestroyed) {
  auto timer = Create(kTimer, Block(10).bytes, 0x1601001a);
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->widget(), nullptr);
  EXPECT_TRUE(runtime.events.empty()) << "no tick before the loop runs";
  RunUntil(3);
  ASSERT_GE(runtime.events.size(), 3u);
  for (const RaisedEvent& e : runtime.events) {
    EXPECT_EQ(e.unit, 0x1601001au);
    EXPECT_EQ(e.event, 0);
    EXPECT_TRUE(e.args.empty());
  }
  timer.reset();
  const size_t seen = runtime.events.size();
  RunFor(100);
  EXPECT_EQ(runtime.events.size(), seen);
}

TEST_F(TimerTest, IntervalZeroDoesNotRunAndAWriteRestartsIt) {
  auto timer = Create(kTimer);
  EXPECT_EQ(ReadInt(*timer, 8), 0);
  RunFor(60);
  EXPECT_TRUE(runtime.events.empty());
  WriteInt(*timer, 8, 10);
  EXPECT_EQ(ReadInt(*timer, 8), 10);
  RunUntil(2);
  EXPECT_GE(runtime.events.size(), 2u);
  WriteInt(*timer, 8, -1);
  QCoreApplication::processEvents();
  const size_t seen = runtime.events.size();
  RunFor(60);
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
