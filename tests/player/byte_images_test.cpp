// The program's stored bytes against images written out by hand, field by
// field, from the stored layout: a field swapped or moved in both the writer
// and the reader still shows here.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "player/program.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Hex digit pairs; spaces between them are for reading.
Bytes Hex(const char* text) {
  Bytes out;
  std::string digits;
  for (const char* p = text; *p != '\0'; ++p)
    if (std::isxdigit(static_cast<unsigned char>(*p))) digits += *p;
  EXPECT_EQ(digits.size() % 2, 0u) << text;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

Bytes Zeros(size_t n) { return Bytes(n, 0); }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Stored(size_t at, size_t length) {
  EXPECT_LE(at + length, player::DescriptionSize());
  if (at + length > player::DescriptionSize()) return {};
  return Bytes(player::Description() + at, player::Description() + at + length);
}

// Where things lie, worked out by hand: window map 12 bytes, window header 16,
// the table's count and size 8, 13 ids and 13 offsets; the record area follows.
constexpr size_t kTableAt = 28;
constexpr size_t kAreaAt = kTableAt + 8 + 13 * 4 + 13 * 4;  // 140

// The fields every record of this description shares up to its name, and
// from the second text to the bindings, for a control at the given rectangle.
Bytes RecordHead(const char* type) { return Cat({Hex(type), Zeros(4 + 16)}); }  // type, link, reserved
Bytes RecordMiddle(const char* rect, const char* flags) {
  return Cat({Hex("00"),           // second text: empty
              Zeros(4),            // object slot
              Hex(rect),           // left, top, width, height
              Zeros(4 + 4 + 4),    // cursor slot, container, child count
              Hex("04 00 00 00"),  // cursor data: length 4
              Zeros(4),            //   a zero word: the class's cursor
              Hex("00"),           // tag: empty
              Zeros(4),            // reserved
              Hex(flags),          // flags
              Zeros(4)});          // tab order 0
}

TEST(ByteImages, WindowMapAndWindowHeader) {
  EXPECT_EQ(Stored(0, 28), Hex("08 00 00 00"       // map length: one window
                               "01 00 01 52"       // FormId 0x52010001
                               "00 00 00 00"       // the unread word
                               "00 00 00 00"       // header word
                               "04 00 01 19"       // second header word 0x19010004
                               "00 00 00 00"       // first text: empty
                               "00 00 00 00"));    // second text: empty
}

TEST(ByteImages, UnitTableHead) {
  // Record lengths by hand: 102 fixed bytes, the name and its zero, 8 per binding, the block.
  //   window 102+1+146 = 249, timer 102+6+8+8 = 124, dialog 102+12+92 = 206,
  //   media player and wave display 102+10 = 112, drop target 102+10+8+20 = 140,
  //   buttons 102+9+8+32 = 151, state box 102+8 = 110, slider and path box 102+11 = 113.
  // Byte size: 13 * 8 + the area's 13 length words and records = 104 + 1935 = 2039 (0x7f7).
  EXPECT_EQ(Stored(kTableAt, 8 + 13 * 8), Hex("0d 00 00 00"  // 13 units
                                              "f7 07 00 00"  // byte size 2039
                                              // UnitIds in table order
                                              "00 00 01 06  1a 00 01 16  19 00 01 16  18 00 01 16"
                                              "17 00 01 16  16 00 01 16  15 00 01 16  13 00 01 16"
                                              "09 00 01 16  08 00 01 16  06 00 01 16  03 00 01 16"
                                              "02 00 01 16"
                                              // offsets: 0, 253, 381, 591, 707, 823, 967, 1122,
                                              // 1277, 1432, 1546, 1663, 1818
                                              "00 00 00 00  fd 00 00 00  7d 01 00 00  4f 02 00 00"
                                              "c3 02 00 00  37 03 00 00  c7 03 00 00  62 04 00 00"
                                              "fd 04 00 00  98 05 00 00  0a 06 00 00  7f 06 00 00"
                                              "1a 07 00 00"));
  EXPECT_EQ(player::DescriptionSize(), kTableAt + 8 + 2039);
}

struct Image {
  const char* what;
  size_t offset;  // in the record area, at the length word
  Bytes bytes;    // the length word and the record
};

std::vector<Image> Images() {
  const Bytes title = Cat({Hex("2e 00 00 00"), Bytes(31, 0x20),  // 46 bytes: 31 spaces, then
                           Hex("5a 6f 72 76 61 6b 2e  b2 a5  2e  b7 c5  2e  c6 f7")});  // Zorvak.播.放.器
  return {
      {"window's own record", 0,
       Cat({Hex("f9 00 00 00"), RecordHead("01 00 01 00"), Hex("00"),  // empty name
            RecordMiddle("32 00 00 00  32 00 00 00  7c 01 00 00  fa 00 00 00", "01 00 00 00"),
            Zeros(4),    // no bindings
            Zeros(20),   // reserved
            Hex("06 00 00 00"   // version 6
                "02 00 00 00"   // border: fixed
                "01 00 00 00"   // picture layout
                "00 00 00 ff"   // background: button face
                "00 00 00 00"   // maximise box
                "01 00 00 00"   // minimise box
                "01 00 00 00"   // control box
                "01 00 00 00"   // start state: centred
                "01 00 00 00"   // movable
                "00 00 00 00"   // music mode
                "00 00 00 00"   // Enter moves the focus
                "01 00 00 00"   // Esc closes
                "00 00 00 00"   // F1 opens help
                "00 00 00 00"   // help topic
                "01 00 00 00"   // in the task bar
                "00 00 00 00"   // drag anywhere
                "00 00 00 00"   // shape
                "00 00 00 00"   // topmost
                "00 00 00 00"   // caption stays active
                "00 00 00 00"   // window class: empty
                "00 00 00 00"   // background picture
                "00 00 00 00"   // icon
                "00 00 00 00"), // background music
            title,
            Zeros(4)})},  // help file
      {"timer", 253,
       Cat({Hex("7c 00 00 00"), RecordHead("20 00 01 00"), Hex("ca b1 d6 d3 31 00"),  // 时钟1
            RecordMiddle("f8 00 00 00  08 00 00 00  20 00 00 00  18 00 00 00", "00 00 00 00"),
            Hex("01 00 00 00  00 00 00 00  05 00 00 00"),  // one binding: event 0 to the tick handler
            Zeros(20), Hex("01 00 00 00  64 00 00 00")})},  // version 1, interval 100
      {"file dialog", 381,
       Cat({Hex("ce 00 00 00"), RecordHead("1f 00 01 00"), Hex("cd a8 d3 c3 b6 d4 bb b0 bf f2 31 00"),
            RecordMiddle("c0 00 00 00  08 00 00 00  20 00 00 00  18 00 00 00", "00 00 00 00"), Zeros(4),
            Zeros(20),
            Hex("01 00 00 00"    // version
                "00 00 00 00"    // kind: open
                "00 00 00 00"    // filter index
                "00 00 00 00"    // create prompt
                "01 00 00 00"    // file must exist
                "01 00 00 00"    // overwrite prompt
                "01 00 00 00"    // path must exist
                "00 00 00 00"),  // keep current folder
            Zeros(8 * 4),        // font colour to help topic
            Zeros(7 * 4)})},     // seven empty texts
      {"media player", 591,
       Cat({Hex("70 00 00 00"), RecordHead("06 00 03 00"), Hex("c3 bd cc e5 b2 a5 b7 c5 31 00"),
            RecordMiddle("90 00 00 00  08 00 00 00  20 00 00 00  18 00 00 00", "00 00 00 00"), Zeros(4),
            Zeros(20)})},
      {"wave display", 707,
       Cat({Hex("70 00 00 00"), RecordHead("04 00 03 00"), Hex("c2 bc d2 f4 d2 f4 b2 a8 31 00"),
            RecordMiddle("50 00 00 00  08 00 00 00  28 00 00 00  18 00 00 00", "00 00 00 00"), Zeros(4),
            Zeros(20)})},
      {"drop target", 823,
       Cat({Hex("8c 00 00 00"), RecordHead("01 00 02 00"), Hex("cd cf b7 c5 b6 d4 cf f3 31 00"),
            RecordMiddle("08 00 00 00  08 00 00 00  30 00 00 00  18 00 00 00", "00 00 00 00"),
            Hex("01 00 00 00  03 00 00 00  00 00 00 00"),  // event 3 to the handler at the code base
            Zeros(20), Hex("01 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  01 00 00 00")})},
      {"button", 967,
       Cat({Hex("97 00 00 00"), RecordHead("0b 00 01 00"), Hex("b0 b4 c5 a5 cd a3 d6 b9 00"),  // 按钮停止
            RecordMiddle("b8 00 00 00  a8 00 00 00  30 00 00 00  20 00 00 00", "05 00 00 00"),
            Hex("01 00 00 00  00 00 00 00  04 00 00 00"),  // event 0 to the Stop handler
            Zeros(20),
            Hex("01 00 00 00  00 00 00 00  01 00 00 00  01 00 00 00"  // version, kind, alignments
                "00 00 00 00  00 00 00 00"                            // no picture, no font
                "04 00 00 00  cd a3 d6 b9")})},                       // caption 停止
      {"edit box", 1432,
       Cat({Hex("6e 00 00 00"), RecordHead("05 00 01 00"), Hex("b1 e0 bc ad bf f2 32 00"),  // 编辑框2
            RecordMiddle("38 01 00 00  68 00 00 00  38 00 00 00  18 00 00 00", "05 00 00 00"), Zeros(4),
            Zeros(20)})},
      {"slider", 1546,
       Cat({Hex("71 00 00 00"), RecordHead("14 00 01 00"), Hex("bb ac bf e9 cc f5 bd f8 b6 c8 00"),
            RecordMiddle("00 00 00 00  60 00 00 00  28 01 00 00  20 00 00 00", "05 00 00 00"), Zeros(4),
            Zeros(20)})},
  };
}

TEST(ByteImages, OneRecordOfEachKind) {
  for (const Image& image : Images())
    EXPECT_EQ(Stored(kAreaAt + image.offset, image.bytes.size()), image.bytes) << image.what;
}

TEST(ByteImages, ConstantPool) {
  const Bytes expected = Hex("00"                                   // 0: the empty text
                             "ce b4 d6 aa d7 b4 cc ac 00"           // 1: 未知状态
                             "b2 a5 b7 c5 d7 b4 cc ac 00"           // 10: 播放状态
                             "cd a3 d6 b9 d7 b4 cc ac 00"           // 19: 停止状态
                             "00 00 00 00 00 40 8f 40"              // 28: 1000.0
                             "4d 50 33 ce c4 bc fe a3 a8 2a 6d 70 33 a3 a9 7c 2a 2e 6d 70 33 00");  // 36
  ASSERT_EQ(expected.size(), 58u);
  EXPECT_EQ(Bytes(player::ConstantPool(), player::ConstantPool() + 58), expected);
}

}  // namespace
