// The window component: its settings block, position, frame and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "test_library.h"
#include "window.h"

namespace {

using rt::fmt::Bytes;
using rt::fmt::ByteVec;
using testlib::ControlRecord;
using testlib::WindowRecord;

// Checks how a settings block is decoded, how a window is centred, and how a loaded window behaves
// in its frame, focus and keys. Block and MainBlock write settings field by field in stored order,
// and the fixture's Load wraps such a block in a one-form program, starts the test libraries and
// opens the window. Key tests send clicks to whichever widget has the focus and recognise it by
// its object name, the hex unit id. The fixture resets the host after each test, while the program
// it loaded still exists.
constexpr rt::FormId kForm = 0x52010001;

// A block of the given version with every field it holds set off its default.
ByteVec Block(uint32_t version, std::string_view title = "t") {
  Bytes b;
  b.Word(version).Int(1).Int(0).Word(0x00332211).Int(1).Int(0).Int(0).Int(0).Int(0).Int(1).Int(1).Int(0)
      .Int(1).Int(7);
  // Each version adds its fields behind those of the version before, but ahead of the byte strings
  // and texts that close every block. A version 1 block thus has 14 words before its first byte
  // string, and version 3 has 17.
  if (version >= 2) b.Int(0);
  if (version >= 3) b.Int(1).Int(4);
  if (version >= 4) b.Int(1);
  if (version >= 5) b.Int(1);
  if (version >= 6) b.Counted("cls");
  // The empty byte string between the two filled ones shows that a zero length does not disturb
  // what follows: picture reads 1, 2 and music still reads 3.
  b.ByteString({1, 2}).ByteString({}).ByteString({3}).Counted(title).Counted("help.hlp");
  return b.Take();
}

TEST(WindowSettings, VersionsAndTheirFields) {
  core::WindowSettings s;
  // No block at all is valid input and yields the defaults.
  ASSERT_TRUE(core::ReadWindowSettings(nullptr, 0, s));
  EXPECT_EQ(s.border, 2);
  EXPECT_EQ(s.title, "");
  EXPECT_EQ(s.background_colour, 0xff000000u);

  ByteVec v1 = Block(1);
  ASSERT_TRUE(core::ReadWindowSettings(v1.data(), static_cast<int32_t>(v1.size()), s));
  EXPECT_EQ(s.border, 1);
  EXPECT_EQ(s.background_colour, 0x00332211u);
  EXPECT_EQ(s.help_topic, 7);
  EXPECT_EQ(s.title, "t");
  EXPECT_EQ(s.picture, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(s.music, (std::vector<uint8_t>{3}));
  // Fields from version 2 on keep their defaults.
  EXPECT_EQ(s.in_task_bar, 1);
  EXPECT_EQ(s.topmost, 0);
  EXPECT_EQ(s.shape, 0);
  EXPECT_EQ(s.window_class, "");

  ByteVec v6 = Block(6);
  // The same object is read into again, so the later fields must change from the defaults just
  // checked, such as in_task_bar from 1 to 0.
  ASSERT_TRUE(core::ReadWindowSettings(v6.data(), static_cast<int32_t>(v6.size()), s));
  EXPECT_EQ(s.in_task_bar, 0);
  EXPECT_EQ(s.drag_anywhere, 1);
  EXPECT_EQ(s.shape, 4);
  EXPECT_EQ(s.topmost, 1);
  EXPECT_EQ(s.caption_active, 1);
  EXPECT_EQ(s.window_class, "cls");
  EXPECT_EQ(s.help_file, "help.hlp");

  // Version 0 holds what version 1 holds; 7 and above (unsigned) are refused.
  ByteVec v0 = Block(0);
  EXPECT_TRUE(core::ReadWindowSettings(v0.data(), static_cast<int32_t>(v0.size()), s));
  // The two large values are negative when taken as signed, so a signed test for 7 and above would
  // let them through.
  for (uint32_t version : {7u, 0x80000000u, 0xffffffffu}) {
    ByteVec bad = Block(version);
    EXPECT_FALSE(core::ReadWindowSettings(bad.data(), static_cast<int32_t>(bad.size()), s)) << version;
  }
  // Every short block is refused; bytes left over are ignored.
  for (size_t cut = 1; cut < v6.size(); ++cut)
    EXPECT_FALSE(core::ReadWindowSettings(v6.data(), static_cast<int32_t>(cut), s)) << cut;
  ByteVec longer = Bytes().Raw(v6).Word(99).Take();
  EXPECT_TRUE(core::ReadWindowSettings(longer.data(), static_cast<int32_t>(longer.size()), s));
}

TEST(WindowPosition, CentredByIntegerDivisionTowardZero) {
  struct Case {
    int32_t sw, sh, w, h, left, top;
  };
  // The origin is half of screen minus window. 1366 - 380 = 986 gives 493, and 985 gives 492. A
  // window larger than the screen gets a negative origin: 319 - 380 = -61 gives -30, where
  // rounding down or an arithmetic shift would give -31.
  const Case cases[] = {
      {1366, 768, 380, 250, 493, 259},
      {1365, 768, 380, 250, 492, 259},  // a difference of 985
      {319, 250, 380, 250, -30, 0},     // -61
      {320, 189, 380, 250, -30, -30},
      {380, 251, 380, 250, 0, 0},
  };
  for (const Case& c : cases) {
    const core::Origin o = core::CentredOrigin(c.sw, c.sh, c.w, c.h);
    EXPECT_EQ(o.left, c.left) << c.sw;
    EXPECT_EQ(o.top, c.top) << c.sh;
  }
}

class WindowTest : public testing::Test {
 protected:
  // The host is reset here and not left to the destructor, because program_ still holds the
  // buffers that the runtime points into.
  void TearDown() override { rt::host::Reset(); }

  QWidget* Load(ByteVec block, std::vector<rt::fmt::UnitEntry> controls = {}) {
    std::vector<rt::fmt::UnitEntry> units = {{0x06010000, WindowRecord(std::move(block)).Encode()}};
    for (auto& c : controls) units.push_back(std::move(c));
    program_ = std::make_unique<testlib::Program>(
        rt::fmt::EncodeDescription({{.form = kForm, .units = std::move(units)}}));
    testlib::Start(*program_);
    rt::LoadStartWindow(kForm);
    // The window is created first, so entry 1 is the first control, and its parent is the window's
    // face. Without controls there is no such entry, and the visible top-level widget is taken
    // instead, or null if there is none.
    return testlib::Created().size() > 1 ? testlib::Created()[1].parent : FindFace();
  }
  static QWidget* FindFace() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) return w;
    return nullptr;
  }

  std::unique_ptr<testlib::Program> program_;
};

// Writes version 4, which has 18 words before the byte strings. Counted from 0, border is word 1,
// start_state word 7, enter word 10, the Esc setting word 11 and in_task_bar word 14.
ByteVec MainBlock(int32_t border, int32_t start_state, int32_t in_task_bar = 1, int32_t enter = 0) {
  return Bytes().Word(4).Int(border).Int(1).Word(0xff000000).Int(0).Int(1).Int(1).Int(start_state).Int(1)
      .Int(0).Int(enter).Int(1).Int(0).Int(0).Int(in_task_bar).Int(0).Int(0).Int(0)
      .ByteString({}).ByteString({}).ByteString({}).Counted("  Title\xb2\xa5").Counted("").Take();
}

TEST_F(WindowTest, FixedFrameCentredWithTitleAndOuterSize) {
  QWidget* face = Load(MainBlock(2, 1));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->windowTitle(), QString::fromUtf8("  Title播"));
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  // The record's 200 by 100 is the outer size, frame included, and the whole screen is the base
  // for centring. On a screen of 800 by 600 the origin would be 300, 250.
  const core::Origin o = core::CentredOrigin(screen.width(), screen.height(), 200, 100);
  EXPECT_EQ(face->frameGeometry(), QRect(o.left, o.top, 200, 100));
  EXPECT_EQ(face->minimumSize(), face->maximumSize());  // not resizable
  EXPECT_FALSE(face->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(face->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(face->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(face->windowIcon().isNull());
  // The background word 0xff000000 is expected to show as the application's button colour, not as
  // black.
  EXPECT_EQ(face->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
  // The title as a property, a fresh GBK copy.
  char* title = rt::AsText(rt::ReadControlProperty(kForm, 0x06010000, 8, -1));
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title, "  Title\xb2\xa5");
  // The caller owns the text it was given and has to hand it back through the runtime.
  rt::FreeMemory(title);
  EXPECT_EQ(rt::LowInt(rt::ReadControlProperty(kForm, 0x06010000, 9, -1)), 2);
  EXPECT_EQ(rt::LowInt(rt::ReadControlProperty(kForm, 0x06010000, 18, -1)), 0);  // present state
  EXPECT_EQ(rt::LowInt(rt::ReadControlProperty(kForm, 0x06010000, 2, -1)), 200);
}

TEST_F(WindowTest, BordersAndOutOfRangeValues) {
  struct Case {
    int32_t border, start_state;
    bool sizable, frameless, tool;
    QPoint at;  // for start state 0 and out of range: the stored 0, 0
  };
  // The last row is out of range in both values: border 9 ends as a fixed, framed, ordinary
  // window, and start state 7 leaves it at the stored position.
  const Case cases[] = {
      {0, 0, false, true, false, {0, 0}},  {1, 0, true, false, false, {0, 0}},
      {3, 0, true, false, true, {0, 0}},   {4, 0, false, false, true, {0, 0}},
      {6, 0, false, false, false, {0, 0}}, {9, 7, false, false, false, {0, 0}},
  };
  for (const Case& c : cases) {
    QWidget* face = Load(MainBlock(c.border, c.start_state));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->minimumSize() != face->maximumSize(), c.sizable) << c.border;
    EXPECT_EQ(static_cast<bool>(face->windowFlags() & Qt::FramelessWindowHint), c.frameless) << c.border;
    EXPECT_EQ(face->windowType() == Qt::Tool, c.tool) << c.border;
    EXPECT_EQ(face->frameGeometry().topLeft(), c.at) << c.border;
    // The next Load replaces program_, so the runtime has to let go of the old program before its
    // buffers are freed.
    rt::host::Reset();
  }
}

TEST_F(WindowTest, OutOfTheTaskBarTheHiddenOwnerOwnsIt) {
  QWidget* face = Load(MainBlock(2, 1, 0));
  ASSERT_NE(face, nullptr);
  ASSERT_NE(face->parentWidget(), nullptr);
  EXPECT_TRUE(face->parentWidget()->isHidden());
  // A widget with a parent is normally embedded in it; the face must stay a window of its own
  // although it has an owner.
  EXPECT_TRUE(face->isWindow());
}

QWidget* Focused() { return QApplication::focusWidget(); }

// Controls are ordered by tab-order word, and equal words keep the visit order, which runs from
// the last record to the first. 06 has word 0, and 02 and 03 share word 1. With 04, 05 and 07 left
// out, the cycle is 06, 02, 03.
TEST_F(WindowTest, TabOrderKeysAndEscape) {
  // Visit order N-1..1 gives 02, 03, 04, 05, 06; tab-order words put 06 first.
  QWidget* face = Load(MainBlock(2, 1), {
      {0x16010006, ControlRecord(testlib::kFacedType, 5, 0).Encode()},
      {0x16010005, ControlRecord(testlib::kNoFaceType, 5, 0).Encode()},  // no face: never focused
      {0x16010004, ControlRecord(testlib::kFacedType, 7, 1).Encode()},   // disabled: skipped
      {0x16010003, ControlRecord(testlib::kFacedType, 5, 1).Encode()},
      {0x16010002, ControlRecord(testlib::kFacedType, 5, 1).Encode()},
      {0x16010007, ControlRecord(testlib::kFacedType, 1, 0).Encode()},   // no tab stop
  });
  ASSERT_NE(face, nullptr);
  face->activateWindow();
  // Qt reports a focus widget only in an active window, and the activation arrives as an event.
  QApplication::processEvents();
  auto name = [](QWidget* w) { return w != nullptr ? w->objectName().toStdString() : std::string("none"); };
  EXPECT_EQ(name(Focused()), "16010006");  // first focus: the lowest tab-order word
  std::vector<std::string> forward;
  // Four steps are one more than the cycle has stops, so the wrap from 03 to 06 is passed and the
  // cycle is seen to repeat.
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(Focused(), Qt::Key_Tab);
    forward.push_back(name(Focused()));
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"16010002", "16010003", "16010006", "16010002"}));
  QTest::keyClick(Focused(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(name(Focused()), "16010006");
  QTest::keyClick(Focused(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(name(Focused()), "16010003");
  // Enter and F1 do nothing with their settings at 0; Ctrl+Tab is not the window's.
  QTest::keyClick(Focused(), Qt::Key_Return);
  QTest::keyClick(Focused(), Qt::Key_F1);
  EXPECT_EQ(name(Focused()), "16010003");
  // Focus comes back on activation.
  QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
  QApplication::sendEvent(face, &deactivate);
  // Moving the focus between the two events shows that activation brings back 03, the focus at
  // deactivation, and does not just leave things as they are.
  face->findChild<QWidget*>("16010002")->setFocus();
  QApplication::sendEvent(face, &activate);
  EXPECT_EQ(name(Focused()), "16010003");
  // Esc closes as the close button does: units destroyed, quit posted.
  QTimer::singleShot(0, [] { QTest::keyClick(Focused(), Qt::Key_Escape); });
  // The loop blocks until the quit, so Esc is queued beforehand and delivered from inside it. If
  // Esc did not close the window, the test would hang here.
  rt::RunMessageLoop();
  EXPECT_EQ(rt::host::LiveWindows(), 0u);
}

TEST_F(WindowTest, EnterMovesTheFocusWithItsSetting) {
  Load(MainBlock(2, 1, 1, 1), {{0x16010003, ControlRecord(testlib::kFacedType, 5).Encode()},
                               {0x16010002, ControlRecord(testlib::kFacedType, 5).Encode()}});
  QApplication::processEvents();
  ASSERT_NE(Focused(), nullptr);
  // Both tab-order words are 0, so the visit order decides: the last record, 02, comes first and
  // Enter leads on to 03.
  EXPECT_EQ(Focused()->objectName(), "16010002");
  QTest::keyClick(Focused(), Qt::Key_Return);
  EXPECT_EQ(Focused()->objectName(), "16010003");
}

TEST_F(WindowTest, EscWithItsSettingOffLeavesTheWindowOpen) {
  ByteVec block = MainBlock(2, 1);
  // The word is stored low byte first and holds 1, so clearing byte 44 is enough to make it 0.
  block[4 * 11] = 0;  // the Esc setting
  QWidget* face = Load(block, {{0x16010002, ControlRecord(testlib::kFacedType, 5).Encode()}});
  QApplication::processEvents();
  QTest::keyClick(Focused(), Qt::Key_Escape);
  // Lets a close that Esc might have queued take effect before the window is checked.
  QApplication::processEvents();
  EXPECT_TRUE(face->isVisible());
  EXPECT_EQ(rt::host::LiveWindows(), 1u);
}

}  // namespace
