// Slider: the range and thumb rules on a real slider, its defaults, and user moves.
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSlider>
#include <QTest>

#include <optional>
#include <vector>

#include "fixture.h"

namespace testing_rt {
namespace {

class SliderTest : public CoreTest {
 protected:
  QSlider* Bar(rt::Unit& unit) { return qobject_cast<QSlider*>(unit.widget()); }
};

TEST_F(SliderTest, DefaultsGiveRangeOneToTenWithTheThumbAtOne) {
  auto slider = Create(kSlider);
  ASSERT_TRUE(slider);
  QSlider* bar = Bar(*slider);
  EXPECT_EQ(bar->orientation(), Qt::Horizontal);
  EXPECT_EQ(bar->tickPosition(), QSlider::TicksBelow);
  EXPECT_EQ(bar->tickInterval(), 1);
  EXPECT_EQ(bar->pageStep(), 5);
  EXPECT_EQ(bar->singleStep(), 1);
  EXPECT_EQ(bar->minimum(), 1);
  EXPECT_EQ(bar->maximum(), 10);
  EXPECT_EQ(bar->value(), 1);
  EXPECT_EQ(ReadInt(*slider, 17), 1);
  EXPECT_EQ(ReadInt(*slider, 18), 10);
  EXPECT_EQ(ReadInt(*slider, 19), 1);
}

TEST_F(SliderTest, MaximumAndPositionWritesFollowTheRangeAndThumbRules) {
  struct Row {
    std::optional<int32_t> maximum;
    int32_t range_low, range_high;
    int32_t position;
    int32_t thumb;
    int32_t stored_maximum, stored_position;
  } rows[] = {
      {std::nullopt, 1, 10, 0, 1, 10, 0},
      {std::nullopt, 1, 10, 7, 7, 10, 7},
      {std::nullopt, 1, 10, 25, 10, 10, 25},
      {0, 0, 1, 0, 0, 0, 0},
      {0, 0, 1, 5, 0, 0, 5},
      {1, 1, 1, 0, 1, 1, 0},
      {240, 1, 240, 100, 100, 240, 100},
      {240, 1, 240, -1, 1, 240, 0},
      {32768, 1, 32767, 32768, 32767, 32767, 32767},
      {-5, 0, 1, 3, 0, 0, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.position);
    auto slider = Create(kSlider);
    QSlider* bar = Bar(*slider);
    if (row.maximum) WriteInt(*slider, 18, *row.maximum);
    EXPECT_EQ(bar->minimum(), row.range_low);
    EXPECT_EQ(bar->maximum(), row.range_high);
    WriteInt(*slider, 19, row.position);
    EXPECT_EQ(bar->value(), row.thumb);
    EXPECT_EQ(ReadInt(*slider, 18), row.stored_maximum);
    EXPECT_EQ(ReadInt(*slider, 19), row.stored_position);
  }
  EXPECT_TRUE(runtime.events.empty()) << "writes raise no event";
}

TEST_F(SliderTest, MinimumWriteSetsTheRangeFromBothEnds) {
  auto slider = Create(kSlider);
  WriteInt(*slider, 17, 40000);
  EXPECT_EQ(ReadInt(*slider, 17), 32767);
  EXPECT_EQ(Bar(*slider)->minimum(), 10);
  EXPECT_EQ(Bar(*slider)->maximum(), 32767);
}

TEST_F(SliderTest, UserMoveRaisesEventZeroAndStoresThePosition) {
  auto slider = Create(kSlider, {}, 0x16010006);
  Bar(*slider)->triggerAction(QAbstractSlider::SliderPageStepAdd);
  ASSERT_EQ(runtime.events.size(), 1u);
  EXPECT_EQ(runtime.events[0].unit, 0x16010006u);
  EXPECT_EQ(runtime.events[0].event, 0);
  EXPECT_EQ(ReadInt(*slider, 19), 6);
}

TEST_F(SliderTest, SettingsBlockVersions) {
  BlockWriter v1;
  v1.Word(1);
  for (uint32_t v : {0u, 0u, 1u, 3u, 0u, 0u, 0u, 50u, 2u, 5u, 100u, 20u}) v1.Word(v);
  auto slider = Create(kSlider, v1.bytes);
  ASSERT_TRUE(slider);
  QSlider* bar = Bar(*slider);
  EXPECT_EQ(bar->minimum(), 5);
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(bar->value(), 20);
  EXPECT_EQ(bar->tickInterval(), 3);
  EXPECT_EQ(bar->pageStep(), 50);
  EXPECT_EQ(bar->singleStep(), 2);

  std::vector<uint8_t> cut = v1.bytes;
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(Create(kSlider, cut));
  EXPECT_FALSE(Create(kSlider, BlockWriter().Word(2).bytes));
}

TEST_F(SliderTest, StepsKeepWithinTheRangeWidth) {
  BlockWriter b;
  b.Word(1);
  // page 50 and tick 9 on a range of width 0, line 0.
  for (uint32_t v : {0u, 0u, 1u, 9u, 0u, 0u, 0u, 50u, 0u, 4u, 4u, 4u}) b.Word(v);
  auto slider = Create(kSlider, b.bytes);
  EXPECT_EQ(Bar(*slider)->pageStep(), 1);
  EXPECT_EQ(Bar(*slider)->singleStep(), 1);
  EXPECT_EQ(Bar(*slider)->tickInterval(), 1);
}

TEST_F(SliderTest, ARangeAsWideAsInt32IsTakenWithoutOverflow) {
  // Stored settings are not limited like writes: minimum INT32_MIN, maximum INT32_MAX.
  BlockWriter b;
  b.Word(1);
  for (uint32_t v : {0u, 0u, 1u, 1u, 0u, 0u, 0u, 5u, 1u, 0x80000000u, 0x7fffffffu, 0u}) b.Word(v);
  auto slider = Create(kSlider, b.bytes);
  ASSERT_TRUE(slider);
  EXPECT_EQ(Bar(*slider)->pageStep(), 5);
  EXPECT_EQ(Bar(*slider)->minimum(), INT32_MIN);
  EXPECT_EQ(Bar(*slider)->maximum(), INT32_MAX);
}

// The timer writes the position every second while the thumb moves a pixel
// only every few seconds on a long file: a write that leaves the thumb where it
// was painted is not repainted, and what is on the screen is always the thumb
// at the last position written.
TEST_F(SliderTest, PositionWritesRepaintOnlyWhenTheThumbMoves) {
  PaintCounter counter;
  auto slider = Create(kSlider);
  QSlider* bar = Bar(*slider);
  bar->setGeometry(0, 96, 296, 32);
  WriteInt(*slider, 18, 600);  // a ten-minute file in seconds
  window.show();
  QTest::qWait(20);
  // The groove and thumb as they are on the screen (the ticks below them do not move, and
  // take the window's activation colours, which change without a repaint here).
  auto shown = [&] { return window.screen()->grabWindow(window.winId(), 0, 96, 296, 20).toImage(); };
  bar->installEventFilter(&counter);
  constexpr int kWrites = 40;
  std::vector<int> positions;
  for (int second = 1; second <= kWrites; ++second) positions.push_back(second);
  // Jumps, as a seek or a new file makes them: the span between the two thumbs is repainted.
  for (int jump : {600, 0, 300, 299, 1, 600}) positions.push_back(jump);
  for (int second : positions) {
    WriteInt(*slider, 19, second);
    QTest::qWait(20);  // a window's repaint comes a few milliseconds after the request
    SCOPED_TRACE(second);
    const QImage before = shown();
    bar->update();  // what a full repaint at this position gives
    QTest::qWait(20);
    const QImage after = shown();
    int differ = 0;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x) differ += after.pixel(x, y) != before.pixel(x, y);
    ASSERT_EQ(differ, 0) << "pixels differ from a full repaint";
  }
  const int forced = static_cast<int>(positions.size());
  EXPECT_GT(counter.paints - forced, 0);
  EXPECT_LT(counter.paints - forced, kWrites * 3 / 4 + 6) << "about one pixel per two seconds";
}

}  // namespace
}  // namespace testing_rt
