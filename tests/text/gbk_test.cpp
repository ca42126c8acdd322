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

namespace {

TEST(FileName, AnyBytesRoundTripThroughTheText) {
  const std::string names[] = {
      "/music/caf\xE9 \xFF.mp3",              // Latin-1: not UTF-8
      "/music/\xC3\xA9t\xC3\xA9.mp3",          // the same letters in UTF-8
      "/\xE6\xAD\x8C/\x80\xBF\xC0\xC1\xF5",  // stray continuations, overlong leads, beyond U+10FFFF
      "/x/\xED\xA0\x80.mp3",                  // an encoded surrogate is not UTF-8
      "/x/\xE6\xAD",                          // a sequence cut short at the end
      "/x/\xEE\xBE\x80 \xEE\xBF\xBF",         // genuine U+EF80 and U+EFFF, the escapes' own range
      "/x/\xF0\x9F\x8E\xB5.mp3",              // outside the BMP
      "/x/\xEE\x9E\x8E.mp3",                  // U+E78E, a private-use point the converter refuses
      "",
  };
  for (const std::string& name : names) {
    const std::string gbk = text::FileNameToGbk(name);
    EXPECT_EQ(text::GbkToFileName(gbk), name) << gbk;
  }
}

TEST(FileName, ValidNamesAreTheirUsualGbkAndEscapesShowAsReplacement) {
  EXPECT_EQ(text::FileNameToGbk("/\xE6\x89\x93\xE5\xBC\x80.mp3"), "/\xB4\xF2\xBF\xAA.mp3");  // 打开
  EXPECT_EQ(text::GbkToFileName("/\xB4\xF2\xBF\xAA.mp3"), "/\xE6\x89\x93\xE5\xBC\x80.mp3");
  const std::string gbk = text::FileNameToGbk("caf\xE9.mp3");
  // 0xE9 travels as U+EFE9, four bytes of GB18030; the user reads U+FFFD.
  EXPECT_EQ(gbk, text::Utf8ToGbk("caf\xEE\xBF\xA9.mp3"));
  EXPECT_EQ(text::GbkToUtf8(gbk), "caf\xEF\xBF\xBD.mp3");
  // Bytes that are not GB18030 name no file byte of their own.
  EXPECT_EQ(text::GbkToFileName("a\x81"), "a\xEF\xBF\xBD");
}

}  // namespace
