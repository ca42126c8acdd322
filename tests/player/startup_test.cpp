// The start routine on the real runtime with stand-in controls: creation
// order, the hidden rule, the keyboard order, Esc ending the loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "player/program.h"
#include "test_library.h"

namespace {

std::string Focused() {
  QWidget* w = QApplication::focusWidget();
  return w != nullptr ? w->objectName().toStdString() : "none";
}

TEST(ProgramStart, ShowsTheWindowWalksTheTabListAndEndsOnEsc) {
  rt::host::Reset();
  testlib::Log().clear();
  testlib::Created().clear();
  testlib::RegisterAll();
  rt::host::InstallModuleSlot(rt::host::ModuleSlot::kDatabaseProvider, player::NoOpLoad, player::NoOpLoad,
                              player::NoOpRelease);
  rt::host::SetProgram(&player::Header());
  rt::host::SetErrorBoxAutoDismiss(1);

  std::vector<std::string> walk, back;
  QWidget* face = nullptr;
  std::vector<bool> hidden;
  QTimer::singleShot(0, [&] {
    // By the creation order checked below, entry 0 is the window and entry 1 its first control,
    // whose parent is the widget to search.
    face = testlib::Created().at(1).parent;
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000));
    if (QApplication::focusWidget() == nullptr) {
      face->close();
      return;
    }
    for (const char* id : {"16010016", "16010017", "16010018", "16010019", "1601001a"})
      hidden.push_back(face->findChild<QWidget*>(id)->isHidden());
    walk.push_back(Focused());
    // One entry before the loop and seven in it make eight, the last being 16010002 again.
    // Shift+Tab from there must wrap back to 16010015.
    for (int i = 0; i < 7; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      walk.push_back(Focused());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    back.push_back(Focused());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  EXPECT_EQ(player::ProgramStart(), 0);
  // Checked before Shutdown, so it is Esc that must have closed the window, not the cleanup.
  EXPECT_EQ(rt::host::LiveWindows(), 0u);
  EXPECT_EQ(rt::host::Shutdown(), 0);

  std::vector<std::string> creates;
  // "create " is seven characters long, so substr(7) leaves just the id.
  for (const auto& line : testlib::Log())
    if (line.rfind("create ", 0) == 0) creates.push_back(line.substr(7));
  EXPECT_EQ(creates, (std::vector<std::string>{"06010000", "16010002", "16010003", "16010006", "16010008",
                                               "16010009", "16010013", "16010015", "16010016", "16010017",
                                               "16010018", "16010019", "1601001a"}));
  EXPECT_EQ(hidden, std::vector<bool>(5, true));
  EXPECT_EQ(walk, (std::vector<std::string>{"16010002", "16010003", "16010006", "16010008", "16010009",
                                            "16010013", "16010015", "16010002"}));
  EXPECT_EQ(back, (std::vector<std::string>{"16010015"}));
  EXPECT_EQ(rt::host::LiveBlocks(), 0u);
}

}  // namespace
