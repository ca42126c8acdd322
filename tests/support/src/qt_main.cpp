// Test entry point with a real application object on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "test_support/runtime_dir.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  test_support::UsePrivateRuntimeDir();
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
