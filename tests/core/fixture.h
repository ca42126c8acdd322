// Fixture: the core library started on the tests' runtime, with a real window for the controls.
#pragma once

#include <QEvent>
#include <QObject>
#include <QString>
#include <QWidget>

#include <ostream>

#include <gtest/gtest.h>

#include "core/library.h"
#include "test_support/runtime_services.h"

// Readable failures for toolkit texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testing_rt {

inline constexpr rt::ComponentTypeCode kEditBox = 0x00010005;
inline constexpr rt::ComponentTypeCode kButton = 0x0001000B;
inline constexpr rt::ComponentTypeCode kSlider = 0x00010014;
inline constexpr rt::ComponentTypeCode kFileDialog = 0x0001001F;
inline constexpr rt::ComponentTypeCode kTimer = 0x00010020;

// Counts the repaints of the widgets it watches.
class PaintCounter final : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(380, 250);
    core::CoreLibrary().notify(rt::kLibraryStart, &runtime.services());
  }
  void TearDown() override { core::CoreLibrary().notify(rt::kLibraryEnd, nullptr); }

  std::unique_ptr<rt::Unit> Create(rt::ComponentTypeCode type, const std::vector<uint8_t>& block = {},
                                   rt::UnitId unit = 0x16010002) {
    return runtime.Create(core::CoreLibrary(), type, block, &window, unit);
  }
  // Reads a text property and releases the copy.
  std::string ReadText(rt::Unit& unit, int32_t index) {
    uint64_t value = 0;
    EXPECT_TRUE(unit.ReadProperty(index - 8, rt::kWholeValue, value));
    return runtime.Take(value);
  }
  int32_t ReadInt(rt::Unit& unit, int32_t index) {
    uint64_t value = 0;
    EXPECT_TRUE(unit.ReadProperty(index - 8, rt::kWholeValue, value));
    EXPECT_EQ(value >> 32, 0u);
    return rt::LowInt(value);
  }
  void WriteText(rt::Unit& unit, int32_t index, const char* text) {
    EXPECT_TRUE(unit.WriteProperty(index - 8, rt::kWholeValue, rt::TextValue(text)));
  }
  void WriteInt(rt::Unit& unit, int32_t index, int32_t v) {
    EXPECT_TRUE(unit.WriteProperty(index - 8, rt::kWholeValue, rt::IntValue(v)));
  }

  TestRuntime runtime;  // first: outlives the units and the window
  QWidget window;
};

}  // namespace testing_rt
