// The window's movable setting on a real X server: the window-manager hints
// offer Move only when the setting allows it, and dragging never moves a window
// whose setting is 0.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "test_library.h"

namespace {

using rt::fmt::Bytes;
using rt::fmt::ByteVec;

// Checks against an X server that the movable setting decides both whether the window manager is
// asked to offer Move and whether a drag moves the window. Block writes the settings, the
// fixture's Load opens a window with them, OfferedFunctions reads the hints back from the server,
// and Drag plays a press, move and release. Events are processed before the hints or the position
// are read, so that pending changes have been handled. The tests need Qt's xcb platform.
constexpr rt::FormId kForm = 0x52010001;
// Bit of the first hints word; while it is clear, the functions word does not count and everything
// is offered.
constexpr uint32_t kFlagFunctions = 1u << 0;
// Turns the functions word round: the other bits then name what is taken away.
constexpr uint32_t kFuncAll = 1u << 0;
constexpr uint32_t kFuncResize = 1u << 1;
constexpr uint32_t kFuncMove = 1u << 2;
constexpr uint32_t kFuncMinimise = 1u << 3;
constexpr uint32_t kFuncClose = 1u << 5;

// Version 3, fixed frame, at the stored 10, 20, with movable and drag anywhere as given.
ByteVec Block(int32_t movable, int32_t drag_anywhere) {
  // Counted from 0, movable is word 8 and drag_anywhere word 15. Version 3 ends with the word
  // after that, so no topmost word is written.
  return Bytes().Word(3).Int(2).Int(1).Word(0xff000000).Int(0).Int(1).Int(1).Int(0).Int(movable).Int(0)
      .Int(0).Int(1).Int(0).Int(0).Int(1).Int(drag_anywhere).Int(0)
      .ByteString({}).ByteString({}).ByteString({}).Counted("movable").Counted("").Take();
}

// The functions the window manager is asked to offer, as a plain set of bits.
std::optional<uint32_t> OfferedFunctions(QWidget& face) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return std::nullopt;
  xcb_connection_t* c = x11->connection();
  static constexpr char kName[] = "_MOTIF_WM_HINTS";
  // The 1 asks for an existing atom only. A name the server does not know comes back as atom 0,
  // not as a null reply, and the property request then fails.
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
  if (atom == nullptr) return std::nullopt;
  const xcb_atom_t hints_atom = atom->atom;
  // The caller owns xcb replies and frees them with free, so the atom is copied out first.
  std::free(atom);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, static_cast<xcb_window_t>(face.winId()), hints_atom, hints_atom, 0, 5), nullptr);
  if (reply == nullptr) return std::nullopt;
  uint32_t hints[5] = {};
  const int length = xcb_get_property_value_length(reply);
  // Only the first two 32-bit words, flags and functions, are needed, which makes 8 bytes.
  if (reply->format == 32 && length >= 8) std::memcpy(hints, xcb_get_property_value(reply), 8);
  std::free(reply);
  // A window without the property gives length 0, which is kept apart from hints that offer
  // nothing.
  if (length < 8) return std::nullopt;
  const uint32_t all = kFuncResize | kFuncMove | kFuncMinimise | (1u << 4) | kFuncClose;
  if ((hints[0] & kFlagFunctions) == 0) return all;
  // With all at 62, a functions word of 5 (all plus move) gives 62 & ~5 = 58, which is everything
  // but Move. A plain 58 means the same and is returned as it is.
  return (hints[1] & kFuncAll) != 0 ? all & ~hints[1] : hints[1];
}

class MovableTest : public testing::Test {
 protected:
  void TearDown() override { rt::host::Reset(); }
  QWidget* Load(ByteVec block) {
    program_ = std::make_unique<testlib::Program>(rt::fmt::EncodeDescription(
        {{.form = kForm, .units = {{0x06010000, testlib::WindowRecord(std::move(block)).Encode()}}}}));
    testlib::Start(*program_);
    rt::LoadStartWindow(kForm);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) return w;
    return nullptr;
  }
  // Presses the left button in the client area and drags by 40, 30.
  static void Drag(QWidget& face) {
    QTest::mousePress(&face, Qt::LeftButton, {}, QPoint(20, 20));
    // The event carries the left button as held, and its global point is worked out before the
    // window moves.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 50), face.mapToGlobal(QPointF(60, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&face, &move);
    QTest::mouseRelease(&face, Qt::LeftButton, {}, QPoint(60, 50));
    QCoreApplication::processEvents();
  }

  std::unique_ptr<testlib::Program> program_;
};

TEST_F(MovableTest, MovableZeroTakesMoveAwayAndTheWindowStaysPut) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  // Drag anywhere is on, so only the movable setting can keep the window in place.
  QWidget* face = Load(Block(0, 1));
  ASSERT_NE(face, nullptr);
  QCoreApplication::processEvents();
  const std::optional<uint32_t> offered = OfferedFunctions(*face);
  ASSERT_TRUE(offered.has_value()) << "no window-manager hints on the window";
  EXPECT_EQ(*offered & kFuncMove, 0u) << "Move is still offered";
  EXPECT_NE(*offered & kFuncClose, 0u) << "the other functions stay as the frame gives them";
  EXPECT_NE(*offered & kFuncMinimise, 0u);
  const QPoint before = face->pos();
  Drag(*face);
  EXPECT_EQ(face->pos(), before);

  // A write of the setting offers Move again.
  rt::WriteControlProperty(kForm, 0x06010000, 19, -1, rt::IntValue(1));
  QCoreApplication::processEvents();
  // Missing hints count as 0 here, so they fail the check and do not pass as Move being offered.
  EXPECT_NE(OfferedFunctions(*face).value_or(0) & kFuncMove, 0u);
}

TEST_F(MovableTest, MovableOneOffersMoveAndDragAnywhereMoves) {
  QWidget* face = Load(Block(1, 1));
  ASSERT_NE(face, nullptr);
  QCoreApplication::processEvents();
  EXPECT_NE(OfferedFunctions(*face).value_or(0) & kFuncMove, 0u);
  const QPoint before = face->pos();
  Drag(*face);
  EXPECT_EQ(face->pos(), before + QPoint(40, 30));
}

}  // namespace
