// The start routine with the real support libraries, offscreen: the seven
// faces at their rectangles in TAB order from the path box, the five others
// hidden, Esc ending the loop and the shutdown giving 0.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/platform.h"
#include "player/program.h"
#include "runtime/host.h"

namespace {

// Runs the real start routine and inspects its window from a zero-delay timer queued beforehand,
// since ProgramStart returns only after its loop has ended. The callback fills locals captured by
// reference, then presses Esc; the values are compared once the routine and the shutdown have both
// returned.
TEST(ProgramStartWithItsLibraries, FacesTabOrderAndEsc) {
  app::InstallPlatform();
  rt::host::SetErrorBoxAutoDismiss(1);

  std::vector<QRect> walk;
  QStringList captions;
  int visible_children = -1;
  QString title;
  QSize outer;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 3000));
    QWidget* focus = QApplication::focusWidget();
    // Without a focus widget the keys have no target, so the loop is told to end instead of
    // waiting for an Esc that never comes.
    if (focus == nullptr) return QApplication::exit(1);
    QWidget* window = focus->window();
    title = window->windowTitle();
    outer = window->frameGeometry().size();
    visible_children = 0;
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!child->isHidden()) ++visible_children;
    for (auto* button : window->findChildren<QAbstractButton*>()) captions << button->text();
    // Eight stops for seven faces: the last must be the path box again, so expected[7] equals
    // expected[0].
    for (int i = 0; i < 8; ++i) {
      // The focus may sit on a widget inside a face. Climbing to the window's direct child gives
      // the rectangle in window coordinates.
      QWidget* w = QApplication::focusWidget();
      while (w != nullptr && w->parentWidget() != window) w = w->parentWidget();
      walk.push_back(w != nullptr ? w->geometry() : QRect());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  EXPECT_EQ(player::ProgramStart(), 0);
  EXPECT_EQ(rt::host::Shutdown(), 0);

  EXPECT_EQ(title, QString(31, ' ') + QString::fromUtf8("Zorvak.播.放.器"));
  EXPECT_EQ(outer, QSize(380, 250));
  EXPECT_EQ(visible_children, 7);
  captions.sort();
  QStringList expected_captions = {QString::fromUtf8("打开"), QString::fromUtf8("播放"), QString::fromUtf8("暂停"),
                                   QString::fromUtf8("停止")};
  expected_captions.sort();
  EXPECT_EQ(captions, expected_captions);
  const std::vector<QRect> expected = {
      {0, 32, 296, 32},   {312, 32, 48, 32},  {0, 96, 296, 32},   {312, 104, 56, 24},
      {16, 168, 48, 32},  {96, 168, 48, 32},  {184, 168, 48, 32}, {0, 32, 296, 32},
  };
  EXPECT_EQ(walk, expected);
}

}  // namespace
