// The description reader: stored forms, bounds, identifiers, handler look-up.
#include <gtest/gtest.h>

#include "description_reader.h"
#include "runtime/description_format.h"

namespace {

using rt::fmt::Bytes;
using rt::fmt::ByteVec;
using rt::fmt::UnitEntry;
using rt::fmt::UnitRecord;

// The writer works at compile time.
static_assert(rt::fmt::EncodeUnitTable({}).size() == 8);
// "ab" takes a 4-byte count and 2 letters, "c" takes its letter and a zero byte: 4 + 2 + 2 = 8.
static_assert(Bytes().Counted("ab").ZText("c").data().size() == 8);

UnitRecord Rec(uint32_t type, std::vector<rt::fmt::Binding> bindings = {}, uint32_t link = 0) {
  UnitRecord r;
  r.type = type;
  r.bindings = std::move(bindings);
  r.binding_link = link;
  return r;
}

// header_word1 is non-zero so that a test can tell a value that was read from a default.
ByteVec OneWindow(std::vector<UnitEntry> units, uint32_t form = 0x52010001) {
  return rt::fmt::EncodeDescription({{.form = form, .header_word1 = 0x19010004, .units = std::move(units)}});
}

rt::desc::ReadResult Read(const ByteVec& bytes) { return rt::desc::Read(bytes.data(), bytes.size()); }

TEST(DescriptionReader, ReadsEveryFieldOfARecord) {
  // Neighbouring fields get different values, some negative, and the byte runs have lengths of 5
  // and 3, so a reader that swaps two fields or loses its place after one of them fails a check
  // further on.
  UnitRecord r = Rec(0x00010005, {{0, 1}, {-7, -1}});
  r.name = "name";
  r.left = -3;
  r.top = 4;
  r.width = 5;
  r.height = 6;
  r.container = 0x16010009;
  r.children = {0x1601000a, 0x1601000b};
  r.cursor_data = {1, 2, 3, 4, 5};
  r.tag = "tag";
  r.flags = 5;
  r.tab_order = -2;
  r.block = {9, 8, 7};
  auto res = Read(OneWindow({{0x06010000, Rec(0x00010001).Encode()}, {0x16010002, r.Encode()}}));
  ASSERT_TRUE(res.ok) << res.error;
  ASSERT_EQ(res.description.windows.size(), 1u);
  const auto& w = res.description.windows[0];
  EXPECT_EQ(w.header_word1, 0x19010004u);
  ASSERT_EQ(w.units.size(), 2u);
  const auto& got = w.units[1].record;
  EXPECT_EQ(got.name, "name");
  EXPECT_EQ(got.left, -3);
  EXPECT_EQ(got.height, 6);
  EXPECT_EQ(got.container, 0x16010009u);
  EXPECT_EQ(got.children, (std::vector<uint32_t>{0x1601000a, 0x1601000b}));
  EXPECT_EQ(got.cursor_data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(got.tag, "tag");
  EXPECT_EQ(got.flags, 5u);
  EXPECT_EQ(got.tab_order, -2);
  ASSERT_EQ(got.bindings.size(), 2u);
  EXPECT_EQ(got.bindings[1].event, -7);
  EXPECT_EQ(got.block, (std::vector<uint8_t>{9, 8, 7}));
}

TEST(DescriptionReader, StoredFormsAtTheirEdges) {
  // Window map of 12 bytes: one window, the remainder dropped.
  ByteVec map12 = Bytes().Word(12).Word(0x52010001).Word(0).Word(0).Take();
  ByteVec table = rt::fmt::EncodeUnitTable({{0x06010000, Rec(0x00010001).Encode()}});
  // Header texts: a negative length is empty and takes no bytes; a zero byte ends a text.
  ByteVec header = Bytes().Word(0).Word(0).Int(-5).Counted(std::string_view("ab\0cd", 5)).Take();
  // The map's length word counts all 12 bytes, though one entry takes 8, so the header starts 16
  // bytes in: 4 for the length, 8 for the entry, 4 skipped. In the same way the second text keeps
  // "ab" but still takes its 5 stored bytes; stopping at the zero byte would make the reader look
  // for the unit table in the wrong place.
  ByteVec all = Bytes().Raw(map12).Raw(header).Raw(table).Take();
  auto res = Read(all);
  ASSERT_TRUE(res.ok) << res.error;
  ASSERT_EQ(res.description.windows.size(), 1u);
  EXPECT_EQ(res.description.windows[0].header_text0, "");
  EXPECT_EQ(res.description.windows[0].header_text1, "ab");
  // Size 0: nothing is read, no window exists.
  auto none = rt::desc::Read(nullptr, 0);
  EXPECT_TRUE(none.ok);
  EXPECT_TRUE(none.description.windows.empty());
}

TEST(DescriptionReader, MalformedDescriptionsAreRefusedNotPassed) {
  const ByteVec good_record = Rec(0x00010001).Encode();
  struct Case {
    const char* what;
    ByteVec bytes;
  };
  // Apart from the first, each case opens with a sound map of one window (8, id, 0) and then
  // breaks a single length or count. A unit table is a count, a byte size and 12 bytes per entry:
  // id, offset, length. In "offset past the record area" the table is sound, one entry in 12
  // bytes, but no record bytes follow, so offset 40 points outside.
  const std::vector<Case> cases = {
      {"map longer than the description", Bytes().Word(1000).Take()},
      {"table size past the end", Bytes().Word(8).Word(0x52010001).Word(0).Word(0).Word(0).Int(0).Int(0)
                                      .Word(1).Word(500).Take()},
      {"count larger than the table", Bytes().Word(8).Word(0x52010001).Word(0).Word(0).Word(0).Int(0).Int(0)
                                          .Word(1000).Word(8).Word(0).Word(0).Take()},
      {"offset past the record area", Bytes().Word(8).Word(0x52010001).Word(0).Word(0).Word(0).Int(0).Int(0)
                                          .Word(1).Word(12).Word(0x06010000).Word(40).Word(0).Take()},
      {"record length past the area", Bytes().Word(8).Word(0x52010001).Word(0).Word(0).Word(0).Int(0).Int(0)
                                          .Word(1).Word(12).Word(0x06010000).Word(0).Word(99).Take()},
      {"counted text past the end", Bytes().Word(8).Word(0x52010001).Word(0).Word(0).Word(0).Int(40).Take()},
  };
  for (const Case& c : cases) {
    auto res = Read(c.bytes);
    EXPECT_FALSE(res.ok) << c.what;
    EXPECT_FALSE(res.error.empty()) << c.what;
  }
  // Inside a record: huge child count, huge binding count, a name without its zero.
  auto record_case = [](ByteVec record) {
    return Read(OneWindow({{0x06010000, std::move(record)}}));
  };
  // A child id takes 4 bytes and 0x40000000 * 4 is 2^32, which is 0 in 32-bit arithmetic, so a
  // bounds check that multiplies in 32 bits would let this count through.
  ByteVec huge_children = Bytes().Word(0x00010001).Word(0).Word(0).Word(0).Word(0).Word(0).ZText("").ZText("")
                              .Word(0).Int(0).Int(0).Int(0).Int(0).Word(0).Word(0).Word(0x40000000).Take();
  EXPECT_FALSE(record_case(huge_children).ok);
  // The bytes end right after the count of 0x7fffffff, so the reader has to compare it with what
  // is left before it reserves or reads anything.
  ByteVec huge_bindings = Bytes().Word(0x00010001).Word(0).Word(0).Word(0).Word(0).Word(0).ZText("").ZText("")
                              .Word(0).Int(0).Int(0).Int(0).Int(0).Word(0).Word(0).Word(0).Word(0).ZText("")
                              .Word(0).Word(1).Int(0).Int(0x7fffffff).Take();
  EXPECT_FALSE(record_case(huge_bindings).ok);
  // The search for the closing zero has to stop where the record ends.
  ByteVec open_name = Bytes().Word(0x00010001).Word(0).Word(0).Word(0).Word(0).Word(0).Raw({'a', 'b'}).Take();
  EXPECT_FALSE(record_case(open_name).ok);
  // The counter-check: the same wrapping around a sound record is accepted, so the three refusals
  // above come from the record bytes.
  EXPECT_TRUE(record_case(good_record).ok);
}

TEST(DescriptionReader, EveryCutOfADescriptionIsRefused) {
  UnitRecord control = Rec(0x00010005, {{0, 0}});
  control.name = "box";
  control.block = Bytes().Word(1).Counted("text").Take();
  rt::fmt::MenuItemRecord menu;
  menu.caption = "File";
  // A window, a menu item and a control with a name, a binding and a block, so the cuts fall
  // inside different kinds of record as well as inside the map, header and table.
  ByteVec full = OneWindow({{0x06010000, Rec(0x00010001).Encode()},
                            {0x26010004, menu.Encode()},
                            {0x16010002, control.Encode()}});
  ASSERT_TRUE(Read(full).ok);
  // Starts at 1 because a size of 0 is a valid description without windows.
  for (size_t cut = 1; cut < full.size(); ++cut) {
    // The copy ends exactly at the cut, so a memory checker notices a read past it; passing a
    // smaller size over the full buffer would hide such a read.
    ByteVec part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(Read(part).ok) << "cut at " << cut;
  }
}

TEST(Identifiers, Validity) {
  struct Case {
    uint32_t id;
    bool valid;
    bool menu;
  };
  // The refused ids have zero in bits 24-27 (0x50010001, 0xf0ffffff, 0x00000001) or zero in the
  // whole low 24 bits (0x52000000, 0x16000000). A low half of zero is no fault by itself, as
  // 0x06010000 shows. 0x36010004 differs from the menu item 0x26010004 in one bit, so testing for
  // the 0x20000000 bit alone is not enough to recognise a menu item.
  const Case cases[] = {
      {0x52010001, true, false}, {0x06010000, true, false}, {0x1601001a, true, false},
      {0x26010004, true, true},  {0x52000000, false, false}, {0x50010001, false, false},
      {0x00000001, false, false}, {0xf0ffffff, false, false}, {0x16000000, false, false},
      {0x36010004, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::desc::IsValidId(c.id), c.valid) << std::hex << c.id;
    EXPECT_EQ(rt::desc::IsMenuItem(c.id), c.menu) << std::hex << c.id;
  }
}

TEST(DescriptionLookUp, InvalidIdsFindNothingAndDuplicatesTheFirst) {
  UnitRecord first = Rec(0x00010005);
  first.name = "first";
  UnitRecord second = Rec(0x00010005);
  second.name = "second";
  // Invalid ids do not make a description malformed: the read succeeds with window 0x50010001 and
  // unit 0x16000000 in it, and the look-ups are what treat them as absent.
  auto res = Read(rt::fmt::EncodeDescription(
      {{.form = 0x50010001, .units = {{0x06010000, Rec(0x00010001).Encode()}}},
       {.form = 0x52010001,
        .units = {{0x06010000, Rec(0x00010001).Encode()}, {0x16010002, first.Encode()},
                  {0x16010002, second.Encode()}, {0x16000000, Rec(0x00010005).Encode()}}}}));
  ASSERT_TRUE(res.ok);
  EXPECT_EQ(rt::desc::FindWindow(res.description, 0x50010001), nullptr);  // bits 24-27 zero
  rt::desc::Window* w = rt::desc::FindWindow(res.description, 0x52010001);
  ASSERT_NE(w, nullptr);
  // The result is a position: 1 is the record named "first", and the one at 2 cannot be reached by
  // this id.
  EXPECT_EQ(rt::desc::FindUnit(*w, 0x16010002), 1);
  EXPECT_EQ(rt::desc::FindUnit(*w, 0x16000000), -1);
}

TEST(DescriptionLookUp, CreationOrderSkipsMenuItems) {
  rt::fmt::MenuItemRecord menu;
  auto res = Read(OneWindow({{0x06010000, Rec(0x00010001).Encode()},
                             {0x16010005, Rec(0x00010005).Encode()},
                             {0x26010004, menu.Encode()},
                             {0x16010003, Rec(0x00010005).Encode()},
                             {0x16010002, Rec(0x00010005).Encode()}}));
  ASSERT_TRUE(res.ok);
  // These are positions, not ids: the window at 0, then 0x16010002, 0x16010003 and 0x16010005,
  // which were stored the other way round. Position 2 is the menu item.
  EXPECT_EQ(rt::desc::CreationOrder(res.description.windows[0]), (std::vector<int>{0, 4, 3, 1}));
}

// Neither handler is called; the tests compare their addresses.
void HandlerA(const uintptr_t*, int32_t) {}
void HandlerB(const uintptr_t*, int32_t) {}

TEST(HandlerResolution, IndicesLinksAndFirstBinding) {
  const rt::EventHandler entries[] = {HandlerA, HandlerB};
  const rt::HandlerTable table = {entries, 2};
  auto res = Read(OneWindow({
      {0x06010000, Rec(0x00010001).Encode()},
      {0x16010002, Rec(0x00010005, {{3, 0}, {3, 1}, {0, -1}}).Encode()},  // index 0 is a handler
      {0x16010003, Rec(0x00010005, {{3, 1}}, 0x16010002).Encode()},       // link followed
      {0x16010004, Rec(0x0001000B, {{3, 1}}, 0x16010002).Encode()},       // other type: own bindings
      {0x16010005, Rec(0x00010005, {}, 0x16010006).Encode()},             // a circle
      {0x16010006, Rec(0x00010005, {}, 0x16010005).Encode()},
      {0x16010007, Rec(0x00010005, {{1, 1}}, 0x16010007).Encode()},       // link to itself
  }));
  ASSERT_TRUE(res.ok);
  // Has to come before the look-ups, since FindHandler is given no table and depends on references
  // that are already resolved. An empty text means success.
  ASSERT_EQ(rt::desc::ResolveHandlers(res.description, &table), "");
  const auto& w = res.description.windows[0];
  bool circular = false;
  // Units are named by position, so 1 is 0x16010002. It binds event 3 to entry 0 and again to
  // entry 1, and the first binding wins.
  EXPECT_EQ(rt::desc::FindHandler(w, 1, 3, circular), HandlerA);
  // Bound to -1, which means no handler and gives the same null as event 5, which is not bound at
  // all.
  EXPECT_EQ(rt::desc::FindHandler(w, 1, 0, circular), nullptr);
  EXPECT_EQ(rt::desc::FindHandler(w, 1, 5, circular), nullptr);
  // 0x16010003 binds event 3 to HandlerB itself, but its link to a unit of the same type goes
  // first and gives HandlerA.
  EXPECT_EQ(rt::desc::FindHandler(w, 2, 3, circular), HandlerA);
  EXPECT_EQ(rt::desc::FindHandler(w, 3, 3, circular), HandlerB);
  // A link to itself counts as no link, so the unit's own binding answers and the circle flag
  // stays false.
  EXPECT_EQ(rt::desc::FindHandler(w, 6, 1, circular), HandlerB);
  EXPECT_FALSE(circular);
  // 0x16010005 and 0x16010006 link to each other; the look-up must end with null and set the flag
  // instead of going round for ever.
  EXPECT_EQ(rt::desc::FindHandler(w, 4, 0, circular), nullptr);
  EXPECT_TRUE(circular);
}

TEST(HandlerResolution, ReferencesOutsideTheTableAreRefused) {
  const rt::EventHandler entries[] = {HandlerA};
  const rt::HandlerTable table = {entries, 1};
  // With one entry, 1 is the first index past the end and -2 the first value below the permitted
  // -1.
  for (int32_t ref : {1, -2, 0x7fffffff}) {
    auto res = Read(OneWindow({{0x06010000, Rec(0x00010001).Encode()},
                               {0x16010002, Rec(0x00010005, {{0, ref}}).Encode()}}));
    // The read accepts such a reference, because it knows no handler table; the check belongs to
    // ResolveHandlers.
    ASSERT_TRUE(res.ok);
    EXPECT_NE(rt::desc::ResolveHandlers(res.description, &table), "") << ref;
  }
}

}  // namespace
