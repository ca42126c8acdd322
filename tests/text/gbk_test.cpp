#include "text/gbk.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* utf8;
  std::string gbk;
};

TEST(Gbk, KnownCaptionsConvertToTheirGbkBytes) {
  const Case cases[] = {
      {"打开", "\xB4\xF2\xBF\xAA"},
      {"播放", "\xB2\xA5\xB7\xC5"},
      {"暂停", "\xD4\xDD\xCD\xA3"},
      {"停止", "\xCD\xA3\xD6\xB9"},
      {"", ""},
      {"/tmp/a.mp3", "/tmp/a.mp3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::Utf8ToGbk(c.utf8), c.gbk) << c.utf8;
    EXPECT_EQ(text::GbkToUtf8(c.gbk), c.utf8) << c.utf8;
  }
}

TEST(Gbk, NamesOutsideGbkRoundTrip) {
  // Korean, Latin letters GBK lacks, an emoji: GB18030 holds them all.
  for (const char* name : {"/music/노래.mp3", "/music/Ærøskøbing ő.mp3", "/x/🎵.mp3"}) {
    EXPECT_EQ(text::GbkToUtf8(text::Utf8ToGbk(name)), name);
  }
}

TEST(Gbk, InvalidInputIsReplacedNotDropped) {
  EXPECT_EQ(text::Utf8ToGbk("a\xFF" "b"), "a?b");
  EXPECT_EQ(text::GbkToUtf8("a\x81"), "a\xEF\xBF\xBD");
}

}  // namespace
