// Test entry: real widgets on the offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

#include "test_support/runtime_dir.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  test_support::UsePrivateRuntimeDir();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
