// The core library's tables: every type at the place its code names, with its flags.
#include <cstring>

#include "fixture.h"
#include "runtime/commands.h"

namespace testing_rt {
namespace {

// Pins down the core library's type and command tables, then one command taken from them. The
// first test finds types through their codes and compares names, flags and the create routine. The
// second picks the to-text routine by its command number, calls it with one argument, and uses the
// runtime's text counters to show that nothing is left over or freed wrongly.
TEST(CoreLibraryTable, TypesSitAtTheirCodesPlaces) {
  struct Row {
    rt::ComponentTypeCode code;
    const char* chinese;  // GBK
    const char* english;
    uint32_t flags;
  };
  const Row rows[] = {
      {kEditBox, "\xB1\xE0\xBC\xAD\xBF\xF2", "EditBox", 0x40},
      {kButton, "\xB0\xB4\xC5\xA5", "Button", 0x40},
      {kSlider, "\xBB\xAC\xBF\xE9\xCC\xF5", "SliderBar", 0x40},
      {kFileDialog, "\xCD\xA8\xD3\xC3\xB6\xD4\xBB\xB0\xBF\xF2", "CommonDlg", 0x8040},
      {kTimer, "\xCA\xB1\xD6\xD3", "Timer", 0x8040},
  };
  const rt::LibraryRecord& lib = core::CoreLibrary();
  EXPECT_STREQ(lib.id, "core");
  ASSERT_GE(lib.type_count, 32);
  for (const Row& row : rows) {
    // The low 16 bits of a code count places from 1, so place 1 is types[0].
    const rt::DataTypeRecord& type = lib.types[(row.code & 0xFFFF) - 1];
    EXPECT_STREQ(type.english_name, row.english);
    EXPECT_STREQ(type.chinese_name, row.chinese) << row.english;
    EXPECT_EQ(type.state_flags, row.flags) << row.english;
    EXPECT_NE(type.create, nullptr) << row.english;
  }
  EXPECT_STREQ(lib.types[0].english_name, "Window");
  EXPECT_EQ(lib.types[0].state_flags, 0x40u);
  // A place between the known types has nothing to create, so a load of it fails.
  EXPECT_EQ(lib.types[1].create, nullptr);
  // The count must exceed the command number itself, because the number is used as an index just
  // below.
  ASSERT_GT(lib.command_count, rt::cmd::kOpenCommonDialog);
  EXPECT_NE(lib.commands[rt::cmd::kToText], nullptr);
  EXPECT_NE(lib.commands[rt::cmd::kOpenCommonDialog], nullptr);
}

class ToTextTest : public CoreTest {};

TEST_F(ToTextTest, GivesAFreshCopyOrNullForTheEmptyText) {
  const rt::CommandRoutine to_text = core::CoreLibrary().commands[rt::cmd::kToText];
  const char gbk[] = "C:\\\xB8\xE8.mp3";
  struct Row {
    const char* in;
    const char* expected;
  } rows[] = {{gbk, gbk}, {"", kNull}, {nullptr, kNull}};
  for (const Row& row : rows) {
    rt::ValueRecord result;
    const rt::ValueRecord arg = rt::TextArg(row.in);
    to_text(result, 1, &arg);
    EXPECT_EQ(result.type, rt::kValueText);
    // Empty and null input both give a null text, so only a text with content has an address to
    // compare.
    if (row.in && *row.in) {
      EXPECT_NE(rt::AsText(result.value), row.in) << "not a copy";
    }
    EXPECT_EQ(runtime.Take(result.value), row.expected);
  }
  EXPECT_EQ(runtime.live_texts(), 0u);
  EXPECT_EQ(runtime.bad_frees, 0);
}

}  // namespace
}  // namespace testing_rt
