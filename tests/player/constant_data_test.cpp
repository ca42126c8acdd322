// The program's constant data: header, library table, constant pool, handler
// table and the stored bytes of its window description.
#include <gtest/gtest.h>

#include <cstring>

#include "description_reader.h"
#include "player/handlers.h"
#include "player/program.h"
#include "runtime/description_format.h"
#include "text/gbk.h"
#include "window.h"

namespace {

using rt::fmt::Bytes;
using rt::fmt::ByteVec;

// The literals here are UTF-8 but the program stores its texts as GBK, so they are converted
// before comparing.
std::string Gbk(const char* utf8) { return text::Utf8ToGbk(utf8); }

// The pool is packed without padding: 1 byte for the empty text, three state texts of 8 bytes and
// a zero, 8 for the double, and 21 and a zero for the filter, which gives 1 + 27 + 8 + 22 = 58.
// Changing the length of one entry moves each one behind it, and the pool offset constants must
// follow.
TEST(ConstantPool, FiftyEightBytesAtTheirOffsets) {
  const uint8_t* pool = player::ConstantPool();
  ByteVec expected = Bytes()
                         .ZText("")
                         .ZText(Gbk("未知状态"))
                         .ZText(Gbk("播放状态"))
                         .ZText(Gbk("停止状态"))
                         .Raw({0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x8F, 0x40})
                         .ZText(Gbk("MP3文件（*mp3）|*.mp3"))
                         .Take();
  ASSERT_EQ(expected.size(), 58u);
  EXPECT_EQ(ByteVec(pool, pool + 58), expected);
  // The double lies at offset 28, which is not a multiple of 8, so it is copied out rather than
  // read through a cast pointer.
  double thousand = 0;
  std::memcpy(&thousand, pool + player::kPoolThousand, sizeof thousand);
  EXPECT_EQ(thousand, 1000.0);
  EXPECT_STREQ(reinterpret_cast<const char*>(pool + player::kPoolStoppedState), Gbk("停止状态").c_str());
  // Counts bytes, not characters: the two Chinese characters and the two full-width brackets take
  // 2 bytes each, so 8 + 13 single-byte characters = 21.
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(pool + player::kPoolMp3Filter)), 21u);
}

// Pointer fields are compared by address: the header must refer to the program's own handler
// table, pool and description, not to equal copies. With no DLL commands, both DLL tables are
// null.
TEST(ProgramHeader, FieldsAndLibraryTable) {
  const rt::ProgramHeader& h = player::Header();
  EXPECT_EQ(h.program_kind, 3u);
  EXPECT_EQ(h.reserved, 0u);
  EXPECT_EQ(h.identifier_counter, 0x1003bu);
  EXPECT_EQ(h.code_base, &player::Handlers());
  EXPECT_EQ(h.constant_pool, player::ConstantPool());
  EXPECT_EQ(h.constant_pool_size, 58u);
  EXPECT_EQ(h.description, player::Description());
  EXPECT_EQ(h.description_size, player::DescriptionSize());
  EXPECT_EQ(h.library_count, 3u);
  EXPECT_EQ(h.library_table, h.libraries);
  EXPECT_STREQ(h.library_table[0], "core");
  EXPECT_STREQ(h.library_table[1], "dragdrop");
  EXPECT_STREQ(h.library_table[2], "multimedia");
  EXPECT_EQ(h.dll_command_count, 0u);
  EXPECT_EQ(h.dll_files, nullptr);
  EXPECT_EQ(h.dll_routines, nullptr);
  EXPECT_EQ(player::NoOpLoad("OpenDatabase"), 0u);
}

// The six functions differ, so these checks pass only if the index constants differ too. Index 0
// is written as a number because the drop target's stored binding refers to it that way.
TEST(HandlerTable, FilesDroppedFirstAndEveryHandlerOnce) {
  const rt::HandlerTable& t = player::Handlers();
  ASSERT_EQ(t.count, 6);
  EXPECT_EQ(t.entries[0], &player::OnFilesDropped);
  EXPECT_EQ(t.entries[player::kHandlerOpenClicked], &player::OnOpenClicked);
  EXPECT_EQ(t.entries[player::kHandlerPlayClicked], &player::OnPlayClicked);
  EXPECT_EQ(t.entries[player::kHandlerPauseClicked], &player::OnPauseClicked);
  EXPECT_EQ(t.entries[player::kHandlerStopClicked], &player::OnStopClicked);
  EXPECT_EQ(t.entries[player::kHandlerTimerTick], &player::OnTimerTick);
}

// A fatal assertion needs a function returning void, so a failed read is only recorded here and
// the description is returned all the same.
rt::desc::Description ReadProgramDescription() {
  auto res = rt::desc::Read(player::Description(), player::DescriptionSize());
  EXPECT_TRUE(res.ok) << res.error;
  return res.description;
}

TEST(WindowDescription, OneWindowWithItsHeaderAndOwnRecord) {
  auto d = ReadProgramDescription();
  ASSERT_EQ(d.windows.size(), 1u);
  const auto& w = d.windows[0];
  EXPECT_EQ(w.form, 0x52010001u);
  EXPECT_EQ(w.header_word1, 0x19010004u);
  EXPECT_EQ(w.header_text0, "");
  EXPECT_EQ(w.header_text1, "");
  ASSERT_EQ(w.units.size(), 13u);
  // The window's own record comes first in its unit table, and the controls follow from index 1.
  const auto& r = w.units[0].record;
  EXPECT_EQ(w.units[0].id, 0x06010000u);
  EXPECT_EQ(r.type, 0x00010001u);
  EXPECT_EQ(r.name, "");
  EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.width, r.height}), (std::vector<int32_t>{50, 50, 380, 250}));
  EXPECT_EQ(r.flags, 1u);
  EXPECT_EQ(r.cursor_data, (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_TRUE(r.bindings.empty());
  // Version 6, all 25 fields, the block ending right after the help file.
  const std::string title = std::string(31, ' ') + "Zorvak.\xb2\xa5.\xb7\xc5.\xc6\xf7";
  // The 25 fields take 4 bytes each, an empty text or byte string being just its length word, and
  // the title adds 46 bytes: 100 + 46 = 146.
  ByteVec expected = Bytes().Word(6).Int(2).Int(1).Word(0xff000000).Int(0).Int(1).Int(1).Int(1).Int(1).Int(0)
                         .Int(0).Int(1).Int(0).Int(0).Int(1).Int(0).Int(0).Int(0).Int(0).Counted("")
                         .ByteString({}).ByteString({}).ByteString({}).Counted(title).Counted("").Take();
  EXPECT_EQ(r.block, expected);
  core::WindowSettings s;
  ASSERT_TRUE(core::ReadWindowSettings(r.block.data(), static_cast<int32_t>(r.block.size()), s));
  // Apart from the title, the fields compared below must equal what a default-constructed
  // WindowSettings holds, so changing one of those defaults fails this test even if the stored
  // bytes stay the same.
  core::WindowSettings defaults;
  defaults.title = title;
  EXPECT_EQ(s.title, defaults.title);
  EXPECT_EQ(s.border, defaults.border);
  EXPECT_EQ(s.start_state, defaults.start_state);
  EXPECT_EQ(s.esc_closes, defaults.esc_closes);
}

// The caption must already be GBK, as it is not converted here. Seven 4-byte words and a 4-byte
// caption make the 32 bytes checked below.
ByteVec ButtonBlock(const char* caption_gbk) {
  return Bytes().Word(1).Int(0).Int(1).Int(1).ByteString({}).ByteString({}).Counted(caption_gbk).Take();
}

TEST(WindowDescription, TheTwelveControlsInTableOrder) {
  // The name is UTF-8 and is converted when compared. Each binding is an event number paired with
  // an index into the handler table.
  struct Row {
    uint32_t id;
    const char* name;
    uint32_t type;
    std::vector<int32_t> rect;
    uint32_t flags;
    std::vector<std::pair<int32_t, int32_t>> bindings;
    ByteVec block;
  };
  // Take ends a builder, so each pass starts a new one from the bytes so far and appends one
  // field. The result is 8 words, 8 zeros and 7 empty texts, 23 * 4 = 92 bytes.
  ByteVec dialog = Bytes().Word(1).Int(0).Int(0).Int(0).Int(1).Int(1).Int(1).Int(0).Take();
  for (int i = 0; i < 8; ++i) dialog = Bytes().Raw(dialog).Int(0).Take();
  for (int i = 0; i < 7; ++i) dialog = Bytes().Raw(dialog).Counted("").Take();
  const std::vector<Row> rows = {
      {0x1601001a, "时钟1", 0x00010020, {248, 8, 32, 24}, 0, {{0, player::kHandlerTimerTick}},
       Bytes().Word(1).Int(100).Take()},
      {0x16010019, "通用对话框1", 0x0001001F, {192, 8, 32, 24}, 0, {}, dialog},
      {0x16010018, "媒体播放1", 0x00030006, {144, 8, 32, 24}, 0, {}, {}},
      {0x16010017, "录音音波1", 0x00030004, {80, 8, 40, 24}, 0, {}, {}},
      {0x16010016, "拖放对象1", 0x00020001, {8, 8, 48, 24}, 0, {{3, 0}}, Bytes().Word(1).Int(0).Int(0).Int(0).Int(1).Take()},
      {0x16010015, "按钮停止", 0x0001000B, {184, 168, 48, 32}, 5, {{0, player::kHandlerStopClicked}}, ButtonBlock("\xcd\xa3\xd6\xb9")},
      {0x16010013, "按钮暂停", 0x0001000B, {96, 168, 48, 32}, 5, {{0, player::kHandlerPauseClicked}}, ButtonBlock("\xd4\xdd\xcd\xa3")},
      {0x16010009, "按钮播放", 0x0001000B, {16, 168, 48, 32}, 5, {{0, player::kHandlerPlayClicked}}, ButtonBlock("\xb2\xa5\xb7\xc5")},
      {0x16010008, "编辑框2", 0x00010005, {312, 104, 56, 24}, 5, {}, {}},
      {0x16010006, "滑块条进度", 0x00010014, {0, 96, 296, 32}, 5, {}, {}},
      {0x16010003, "按钮打开", 0x0001000B, {312, 32, 48, 32}, 5, {{0, player::kHandlerOpenClicked}}, ButtonBlock("\xb4\xf2\xbf\xaa")},
      {0x16010002, "编辑框目录", 0x00010005, {0, 32, 296, 32}, 5, {}, {}},
  };
  // Checks the expected blocks themselves, so a slip in building them shows up here and not as a
  // mismatch in the program's data.
  EXPECT_EQ(rows[1].block.size(), 92u);
  EXPECT_EQ(rows[5].block.size(), 32u);
  auto d = ReadProgramDescription();
  ASSERT_EQ(d.windows.size(), 1u);
  const auto& units = d.windows[0].units;
  // Fatal, because the loop reads units[i + 1] for each row; the extra unit is the window itself.
  ASSERT_EQ(units.size(), rows.size() + 1);
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const auto& u = units[i + 1];
    const auto& r = u.record;
    SCOPED_TRACE(row.name);
    EXPECT_EQ(u.id, row.id);
    EXPECT_EQ(r.name, Gbk(row.name));
    EXPECT_EQ(r.type, row.type);
    EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.width, r.height}), row.rect);
    EXPECT_EQ(r.flags, row.flags);
    EXPECT_EQ(r.binding_link, 0u);
    EXPECT_EQ(r.container, 0u);
    EXPECT_TRUE(r.children.empty());
    EXPECT_EQ(r.cursor_data, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(r.tag, "");
    EXPECT_EQ(r.tab_order, 0);
    // Gathered into pairs so that the number and order of bindings are compared too; an empty row
    // demands a control with none.
    std::vector<std::pair<int32_t, int32_t>> bindings;
    for (const auto& b : r.bindings) bindings.emplace_back(b.event, b.handler_ref);
    EXPECT_EQ(bindings, row.bindings);
    EXPECT_EQ(r.block, row.block);
  }
}

// Reads the raw bytes without the description reader, so an error in that reader can't hide a
// wrong size or offset.
TEST(WindowDescription, ByteSizeAndOffsetsFollowFromTheRecords) {
  const uint8_t* d = player::Description();
  auto word = [d](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, d + at, 4);
    return v;
  };
  ASSERT_EQ(word(0), 8u);
  EXPECT_EQ(word(4), 0x52010001u);
  const size_t table = 4 + 8 + 16;  // map, then header words and two empty texts
  const uint32_t n = word(table);
  const uint32_t size = word(table + 4);
  ASSERT_EQ(n, 13u);
  EXPECT_EQ(table + 8 + size, player::DescriptionSize());  // nothing follows the table
  // The table's two leading words are followed by n ids and n offsets: 28 + 8 + 8 * 13 = 140.
  const size_t area = table + 8 + 8 * n;
  // Offsets count from the start of the record area, and each record is preceded by a length word
  // that does not count itself. A first record of 249 bytes puts the second at 4 + 249 = 253.
  uint32_t expected = 0;
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(word(table + 8 + 4 * n + 4 * i), expected) << i;
    expected += 4 + word(area + expected);
  }
  // The stored size covers ids, offsets and records but not the count and size words: 104 + 1935 =
  // 2039.
  EXPECT_EQ(8 * n + expected, size);
}

// Each proper prefix of at least one byte must be refused, so a description that ends early is
// never accepted as a shorter one.
TEST(WindowDescription, EveryCutIsRefused) {
  const size_t size = player::DescriptionSize();
  for (size_t cut = 1; cut < size; ++cut)
    EXPECT_FALSE(rt::desc::Read(player::Description(), cut).ok) << "cut at " << cut;
}

TEST(WindowDescription, BindingsResolveToTheNamedHandlers) {
  auto d = ReadProgramDescription();
  // The records hold only table indices, so they are resolved against the handler table before any
  // lookup. The result is an error text, empty on success.
  ASSERT_EQ(rt::desc::ResolveHandlers(d, &player::Handlers()), "");
  const auto& w = d.windows[0];
  bool circular = false;
  auto handler = [&](uint32_t id, int32_t event) { return rt::desc::FindHandler(w, rt::desc::FindUnit(w, id), event, circular); };
  // Index 0 is a real handler here, not a mark for "none".
  EXPECT_EQ(handler(player::kDropTarget, 3), &player::OnFilesDropped);
  // The same unit with another event finds nothing, so the lookup must match the event as well as
  // the unit.
  EXPECT_EQ(handler(player::kDropTarget, 0), nullptr);
  EXPECT_EQ(handler(player::kOpenButton, 0), &player::OnOpenClicked);
  EXPECT_EQ(handler(player::kPlayButton, 0), &player::OnPlayClicked);
  EXPECT_EQ(handler(player::kPauseButton, 0), &player::OnPauseClicked);
  EXPECT_EQ(handler(player::kStopButton, 0), &player::OnStopClicked);
  EXPECT_EQ(handler(player::kTimer, 0), &player::OnTimerTick);
  EXPECT_EQ(handler(player::kPathBox, 0), nullptr);
}

}  // namespace
