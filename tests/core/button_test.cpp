// Button: captions from the stored blocks, its font description, clicks.
#include <QPushButton>
#include <QTest>

#include "fixture.h"

namespace testing_rt {
namespace {

// Checks how a button is built from its stored block, what its properties read back and which
// event a click raises. The helpers assemble blocks byte by byte, the fixture creates the unit
// from them, and the tests then compare the toolkit widget with the unit's properties. A block is
// five words, then a font description and a caption, each preceded by its length. Malformed blocks
// are made by altering a valid one, so only the altered part can cause the refusal.
std::vector<uint8_t> ButtonBlock(const std::string& caption, const std::string& font = {},
                                 uint32_t version = 1) {
  BlockWriter b;
  b.Word(version).Word(0).Word(1).Word(1).Word(0).Text(font).Text(caption);
  return b.bytes;
}

class ButtonTest : public CoreTest {
 protected:
  QPushButton* Push(rt::Unit& unit) { return qobject_cast<QPushButton*>(unit.widget()); }
};

// Captions are stored and read back as GBK bytes, while the widget shows the same text in Unicode,
// so each row holds both forms. The last row has no block and expects the built-in caption.
TEST_F(ButtonTest, CaptionsOfTheStoredBlocksAndTheDefault) {
  struct Row {
    std::vector<uint8_t> block;
    const char* gbk;
    const char* shown;
  } rows[] = {
      {ButtonBlock("\xB4\xF2\xBF\xAA"), "\xB4\xF2\xBF\xAA", "打开"},
      {ButtonBlock("\xB2\xA5\xB7\xC5"), "\xB2\xA5\xB7\xC5", "播放"},
      {ButtonBlock("\xD4\xDD\xCD\xA3"), "\xD4\xDD\xCD\xA3", "暂停"},
      {ButtonBlock("\xCD\xA3\xD6\xB9"), "\xCD\xA3\xD6\xB9", "停止"},
      {{}, "\xB0\xB4\xC5\xA5", "按钮"},
  };
  for (const Row& row : rows) {
    // Five words make 20 bytes, the empty font adds its 4-byte length, and the caption adds a
    // length and 4 bytes: 32.
    EXPECT_EQ(row.block.size(), row.block.empty() ? 0u : 32u);
    auto button = Create(kButton, row.block);
    ASSERT_TRUE(button);
    EXPECT_EQ(Push(*button)->text(), QString::fromUtf8(row.shown));
    EXPECT_FALSE(Push(*button)->isDefault());
    EXPECT_EQ(ReadText(*button, 10), row.gbk);
    EXPECT_EQ(ReadInt(*button, 11), 1);
    EXPECT_EQ(ReadInt(*button, 12), 1);
  }
}

// Mouse and keyboard must each raise exactly one event. The unit identifier differs from the
// fixture's default, which shows that the event carries the button's own.
TEST_F(ButtonTest, ClickRaisesEventZeroWithoutArguments) {
  auto button = Create(kButton, ButtonBlock("\xB4\xF2\xBF\xAA"), 0x16010003);
  window.show();
  QTest::mouseClick(Push(*button), Qt::LeftButton);
  Push(*button)->setFocus();
  QTest::keyClick(Push(*button), Qt::Key_Space);
  ASSERT_EQ(runtime.events.size(), 2u);
  for (const RaisedEvent& e : runtime.events) {
    EXPECT_EQ(e.form, kForm);
    EXPECT_EQ(e.unit, 0x16010003u);
    EXPECT_EQ(e.event, 0);
    EXPECT_TRUE(e.args.empty());
  }
}

// Lays out 60 bytes: five words (20), three flag bytes, five zero bytes, then the face name from
// offset 28. The final resize pads a short name with zeros and cuts one longer than 32 bytes.
std::string FontDescription(int32_t height, int32_t weight, uint8_t italic, uint8_t underline,
                            uint8_t strikeout, const std::string& face) {
  BlockWriter w;
  w.Word(static_cast<uint32_t>(height)).Word(0).Word(0).Word(0).Word(static_cast<uint32_t>(weight));
  std::string d(w.bytes.begin(), w.bytes.end());
  d += static_cast<char>(italic);
  d += static_cast<char>(underline);
  d += static_cast<char>(strikeout);
  d += std::string(5, '\0');
  d += face;
  d.resize(60, '\0');
  return d;
}

TEST_F(ButtonTest, SixtyByteFontDescriptionGivesTheFontAnyOtherLengthTheDefault) {
  const QFont standard = Create(kButton)->widget()->font();
  // Underline is off between two flags that are on, so reading a neighbouring byte would show.
  auto styled = Create(kButton, ButtonBlock("x", FontDescription(-20, 700, 1, 0, 1, "Serif")));
  const QFont f = styled->widget()->font();
  EXPECT_EQ(f.pixelSize(), 20);
  EXPECT_EQ(f.weight(), QFont::Bold);
  EXPECT_TRUE(f.italic());
  EXPECT_FALSE(f.underline());
  EXPECT_TRUE(f.strikeOut());
  EXPECT_EQ(f.families().value(0), "Serif");

  // One byte short, at 59, the description is ignored as a whole, yet the button is still created.
  std::string cut = FontDescription(-20, 700, 1, 1, 1, "Serif");
  cut.pop_back();
  auto plain = Create(kButton, ButtonBlock("x", cut));
  EXPECT_EQ(plain->widget()->font(), standard);
}

// The sign of the height is dropped and the size is capped at 1000 pixels. INT32_MIN is the
// delicate row, since its magnitude does not fit in an int32_t.
TEST_F(ButtonTest, FontHeightsOfAnyMagnitudeGiveASizeTheButtonCanShow) {
  const struct {
    int32_t height;
    int pixels;
  } rows[] = {{-20, 20}, {20, 20}, {INT32_MIN, 1000}, {INT32_MAX, 1000}};
  for (const auto& row : rows) {
    auto button = Create(kButton, ButtonBlock("x", FontDescription(row.height, 400, 0, 0, 0, "Serif")));
    ASSERT_TRUE(button) << row.height;
    EXPECT_EQ(button->widget()->font().pixelSize(), row.pixels) << row.height;
  }
}

TEST_F(ButtonTest, UnknownVersionOrShortBlockRefused) {
  EXPECT_FALSE(Create(kButton, ButtonBlock("ab", {}, 2)));
  std::vector<uint8_t> cut = ButtonBlock("\xB4\xF2\xBF\xAA");
  cut.pop_back();  // the caption's last byte is missing
  EXPECT_FALSE(Create(kButton, cut));
  std::vector<uint8_t> longer = ButtonBlock("ab");
  longer.insert(longer.end(), {1, 2, 3});
  EXPECT_TRUE(Create(kButton, longer)) << "bytes left over are ignored";
}

}  // namespace
}  // namespace testing_rt
