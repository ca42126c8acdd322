// Edit box: content writes and reads, its content-changed event, and its settings block.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>

#include "caret_rest.h"
#include "fixture.h"

namespace testing_rt {
namespace {

class EditBoxTest : public CoreTest {
 protected:
  QLineEdit* Edit(rt::Unit& unit) { return qobject_cast<QLineEdit*>(unit.widget()); }
  // The box with a text, the keyboard focus and its window active.
  QLineEdit* Focused(rt::Unit& box, const char* text) {
    QLineEdit* edit = Edit(box);
    WriteText(box, 8, text);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    return edit;
  }
  size_t ContentEvents() const {
    size_t n = 0;
    for (const RaisedEvent& e : runtime.events) n += e.event == 0 && e.unit == 0x16010002 ? 1 : 0;
    return n;
  }
};

TEST_F(EditBoxTest, StartsEmptyOnTheWindowAtItsRectangle) {
  auto box = Create(kEditBox);
  ASSERT_TRUE(box);
  QLineEdit* edit = Edit(*box);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->parentWidget(), &window);
  EXPECT_EQ(edit->geometry(), QRect(10, 20, 120, 30));
  EXPECT_FALSE(edit->isReadOnly());
  EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(ReadText(*box, 8), kNull);
}

TEST_F(EditBoxTest, ReadGivesBackWhatWasWritten) {
  auto box = Create(kEditBox);
  const std::string path = Utf8ToGbk("/音乐/歌 1.mp3");
  struct Row {
    const char* written;
    std::string read;
    QString shown;
  } rows[] = {
      {path.c_str(), path, QString::fromUtf8("/音乐/歌 1.mp3")},
      {"", kNull, ""},
      {"abc", "abc", "abc"},
      {nullptr, kNull, ""},
      // A lone lead byte is not GBK, yet comes back byte for byte.
      {"x\x81", "x\x81", QString::fromUtf8("x\xEF\xBF\xBD")},
  };
  for (const Row& row : rows) {
    WriteText(*box, 8, row.written);
    EXPECT_EQ(Edit(*box)->text(), row.shown);
    EXPECT_EQ(ReadText(*box, 8), row.read);
  }
  EXPECT_EQ(runtime.live_texts(), 0u);
  EXPECT_EQ(runtime.bad_frees, 0);
}

TEST_F(EditBoxTest, EveryWriteRaisesOneEventAndTheSameTextDoesNotReset) {
  auto box = Create(kEditBox);
  WriteText(*box, 8, "state");
  EXPECT_EQ(ContentEvents(), 1u);
  QLineEdit* edit = Edit(*box);
  edit->setSelection(1, 3);
  WriteText(*box, 8, "state");
  EXPECT_EQ(ContentEvents(), 2u);
  // Not set again: the user's selection survives a write of the text already shown.
  EXPECT_EQ(edit->selectedText(), "tat");
  WriteText(*box, 8, nullptr);
  EXPECT_EQ(ContentEvents(), 3u);
  EXPECT_TRUE(runtime.events.back().args.empty());
}

TEST_F(EditBoxTest, TypingRaisesTheEventAndIsWhatAReadGives) {
  auto box = Create(kEditBox);
  window.show();
  QLineEdit* edit = Edit(*box);
  edit->setFocus();
  QTest::keyClicks(edit, "ab");
  EXPECT_EQ(ContentEvents(), 2u);
  EXPECT_EQ(ReadText(*box, 8), "ab");
}

TEST_F(EditBoxTest, TakesNoDropsOfItsOwn) {
  // The window's drop target decides; a line edit would insert dropped text.
  auto box = Create(kEditBox);
  EXPECT_FALSE(Edit(*box)->acceptDrops());
}

TEST_F(EditBoxTest, LongTextsComeBackWhole) {
  std::string long_text;
  while (long_text.size() < 100000) long_text += "/music/track " + std::to_string(long_text.size()) + ".mp3\r\n";
  long_text.resize(100000);
  auto box = Create(kEditBox);
  WriteText(*box, 8, long_text.c_str());
  const std::string read = ReadText(*box, 8);
  EXPECT_TRUE(read == long_text) << read.size() << " bytes read of " << long_text.size();
  // A limit of the settings block binds typing, not a write.
  auto limited = Create(kEditBox, BlockWriter().Word(1).Text("").Word(0).Word(0).Word(0).Word(8).bytes);
  ASSERT_TRUE(limited);
  WriteText(*limited, 8, "0123456789ab");
  EXPECT_EQ(ReadText(*limited, 8), "0123456789ab");
  WriteText(*limited, 8, "abc");
  window.show();
  Edit(*limited)->setFocus();
  Edit(*limited)->end(false);
  QTest::keyClicks(Edit(*limited), "defghijk");
  EXPECT_EQ(ReadText(*limited, 8), "abcdefgh");
}

TEST_F(EditBoxTest, SelectionIsHiddenWithoutTheFocus) {
  auto box = Create(kEditBox);
  QLineEdit* edit = Focused(*box, "/music/a.mp3");
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(edit->selectedText(), "/music/a.mp3");
  const QImage focused = edit->grab().toImage();

  // Another program takes the keyboard: the toolkit keeps the selection.
  QWidget elsewhere;
  elsewhere.resize(100, 100);
  elsewhere.show();
  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  ASSERT_FALSE(edit->hasFocus());
  EXPECT_EQ(edit->selectedText(), "/music/a.mp3") << "hidden, not gone";
  const QImage hidden = edit->grab().toImage();
  EXPECT_NE(hidden, focused);

  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->selectedText(), "/music/a.mp3");
  EXPECT_NE(edit->grab().toImage(), hidden) << "shown again with the focus";

  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  edit->deselect();
  EXPECT_EQ(edit->grab().toImage(), hidden) << "painted as if nothing were selected";
}

// The caret blinks while the user works; left alone it rests, shown, and the
// box is no longer repainted; a key brings the blink back.
TEST_F(EditBoxTest, ACaretLeftAloneRestsShownUntilTheNextKey) {
  using std::chrono::milliseconds;
  const int flash_time = QGuiApplication::styleHints()->cursorFlashTime();
  ASSERT_GT(flash_time, 0);
  core::SetCaretRestDelay(milliseconds(2 * flash_time));
  auto box = Create(kEditBox);
  QLineEdit* edit = Focused(*box, "/music/a.mp3");
  const QImage shown = edit->grab().toImage();  // the focus comes with the caret on
  PaintCounter counter;
  edit->installEventFilter(&counter);

  // Blinking: some moment shows the box without its caret.
  bool blinked = false;
  QElapsedTimer since_focus;
  since_focus.start();
  while (since_focus.elapsed() < flash_time) {
    QTest::qWait(flash_time / 10);
    blinked = blinked || edit->grab().toImage() != shown;
  }
  EXPECT_TRUE(blinked);

  QTest::qWait(2 * flash_time);  // past the rest
  EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 0);
  counter.paints = 0;
  QTest::qWait(2 * flash_time);
  EXPECT_EQ(counter.paints, 0) << "nothing to repaint while the caret rests";
  EXPECT_EQ(edit->grab().toImage(), shown) << "the caret rests shown";

  QTest::keyClick(edit, Qt::Key_End);
  EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), flash_time);
  counter.paints = 0;
  QTest::qWait(flash_time + flash_time / 2);
  EXPECT_GE(counter.paints, 2) << "blinking again";
  core::SetCaretRestDelay(milliseconds(10000));
}

TEST_F(EditBoxTest, SettingsBlockVersions) {
  const std::string hello = Utf8ToGbk("你好");
  BlockWriter v1;
  v1.Word(1).Text(hello).Word(2).Word(1).Word(0).Word(8);
  BlockWriter v2 = v1;
  v2.bytes[0] = 2;
  v2.Word(1).Word(1).Word(0xDEADBEEF);  // selection, then leftover bytes
  BlockWriter v3;
  v3.Word(3);
  BlockWriter huge;
  huge.Word(0x80000001u);  // compared without sign
  std::vector<uint8_t> short_v1 = v1.bytes;
  short_v1.pop_back();

  EXPECT_FALSE(Create(kEditBox, v3.bytes));
  EXPECT_FALSE(Create(kEditBox, huge.bytes));
  EXPECT_FALSE(Create(kEditBox, short_v1));
  EXPECT_FALSE(Create(kEditBox, BlockWriter().Word(2).Text("a").Word(0).Word(0).Word(0).Word(0).bytes));

  auto box = Create(kEditBox, v1.bytes);
  ASSERT_TRUE(box);
  EXPECT_EQ(ReadText(*box, 8), hello);
  EXPECT_TRUE(Edit(*box)->isReadOnly());
  EXPECT_EQ(Edit(*box)->maxLength(), 8);
  EXPECT_TRUE(Edit(*box)->alignment() & Qt::AlignRight);
  auto box2 = Create(kEditBox, v2.bytes);
  ASSERT_TRUE(box2);
  EXPECT_EQ(Edit(*box2)->selectedText(), QString::fromUtf8("好"));
  EXPECT_EQ(ReadText(*box2, 8), hello);
  EXPECT_EQ(ContentEvents(), 0u) << "creation raises nothing";
}

}  // namespace
}  // namespace testing_rt
