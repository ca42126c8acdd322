// Writes the fuzzers' seeds with the description writer: well-formed settings
// blocks of every component and descriptions like a real program's.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/description_format.h"

namespace {

using rt::fmt::Bytes;
using rt::fmt::ByteVec;
namespace fs = std::filesystem;

// The fields a later version adds sit between the fixed integers and the closing strings, and each
// version keeps those of the versions before it: version 3 has the integer of version 2 and its
// own two, but no class text, which starts at 6.
ByteVec WindowBlock(uint32_t version) {
  Bytes b;
  b.Word(version);
  for (int32_t v : {2, 1}) b.Int(v);
  b.Word(0xff000000);
  for (int32_t v : {0, 1, 1, 1, 1, 0, 0, 1, 0, 0}) b.Int(v);
  if (version >= 2) b.Int(1);
  if (version >= 3) b.Int(0).Int(0);
  if (version >= 4) b.Int(0);
  if (version >= 5) b.Int(0);
  if (version >= 6) b.Counted("cls");
  // A tiny picture and icon in a format the toolkit reads.
  const ByteVec xpm = {'/', '*', ' ', 'X', 'P', 'M', ' ', '*', '/'};
  b.ByteString(xpm).ByteString({}).ByteString({1, 2, 3}).Counted("title").Counted("help.hlp");
  return b.Take();
}

// The steps add up as in WindowBlock: version 2 writes the fields of version 1 first, then its own
// two integers.
ByteVec EditBoxBlock(uint32_t version) {
  Bytes b;
  b.Word(version);
  if (version >= 1) b.Counted("text").Int(1).Int(0).Int(1).Int(16);
  if (version >= 2) b.Int(1).Int(2);
  return b.Take();
}

// Without a font the font's byte string is still written, with no bytes in it, so the caption
// after it keeps its place in the order.
ByteVec ButtonBlock(bool with_font) {
  ByteVec font;
  if (with_font) {
    Bytes f;
    f.Int(-12).Int(0).Int(0).Int(0).Int(700);
    for (int i = 0; i < 8; ++i) f.Raw({static_cast<uint8_t>(i < 3 ? 1 : 0)});
    f.ZText("Sans");
    font = f.Take();
    // Zeros fill the record to 60 bytes, so its size does not depend on the length of the font
    // name.
    font.resize(60, 0);
  }
  return Bytes().Word(1).Int(1).Int(1).Int(1).ByteString({}).ByteString(font).Counted("OK").Take();
}

ByteVec SliderBlock() {
  Bytes b;
  b.Word(1);
  for (int32_t v : {0, 0, 1, 1, 0, 0, 0, 5, 1, 0, 100, 7}) b.Int(v);
  return b.Take();
}

ByteVec FileDialogBlock() {
  Bytes b;
  b.Word(1);
  for (int32_t v : {0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 9, 0, 0}) b.Int(v);
  // The filter text alternates a shown name and its pattern, split by bars: here two pairs. The
  // empty last text is written too, as the block holds its texts by order alone.
  for (const char* t : {"Open", "a.mp3", "MP3 (*.mp3)|*.mp3|All|*.*", "/tmp", "mp3", "Sans", ""}) b.Counted(t);
  return b.Take();
}

ByteVec TimerBlock() { return Bytes().Word(1).Int(100).Take(); }
ByteVec DropTargetBlock() { return Bytes().Word(1).Int(1).Int(0).Int(1).Int(1).Take(); }

// Names the window and also the first unit in its table, which is the window's own entry.
constexpr uint32_t kForm = 0x52010001;

// Wraps a settings block in a unit record. The id stays beside the encoded record, and its low
// byte also gives the tab order: 0x16010003 gets 3. A link of 0 is the default; another value
// names the unit that this one hands its events to.
rt::fmt::UnitEntry Unit(uint32_t id, uint32_t type, ByteVec block, std::vector<rt::fmt::Binding> bindings = {},
                        uint32_t link = 0) {
  rt::fmt::UnitRecord r;
  r.type = type;
  r.binding_link = link;
  r.name = "unit";
  r.left = 8;
  r.top = 8;
  r.width = 80;
  r.height = 24;
  r.flags = 5;
  r.tab_order = static_cast<int32_t>(id & 0xff);
  r.bindings = std::move(bindings);
  r.block = std::move(block);
  return {id, r.Encode()};
}

// One window with a unit for every block built above, plus a menu item, which has a record type of
// its own and so does not go through Unit. The second button has no bindings and links to the
// first instead.
ByteVec PlayerLike() {
  rt::fmt::MenuItemRecord menu;
  menu.name = "menu";
  menu.caption = "File";
  menu.handler = 1;
  rt::fmt::Window w{.form = kForm, .header_word0 = 0, .header_word1 = 0x19010004};
  w.units = {Unit(kForm, 0x00010001, WindowBlock(6), {{0, 0}, {1, -1}}),
             Unit(0x16010002, 0x00010005, EditBoxBlock(2), {{0, 1}}),
             Unit(0x16010003, 0x0001000B, ButtonBlock(true), {{0, 2}}),
             Unit(0x16010004, 0x0001000B, ButtonBlock(false), {}, 0x16010003),
             Unit(0x16010005, 0x00010014, SliderBlock()),
             Unit(0x16010006, 0x0001001F, FileDialogBlock()),
             Unit(0x16010007, 0x00020001, DropTargetBlock(), {{0, 0}, {3, 1}}),
             {0x26010008, menu.Encode()},
             Unit(0x16010009, 0x00010020, TimerBlock(), {{0, 2}})};
  return rt::fmt::EncodeDescription({w});
}

// Holds the odd but encodable cases that PlayerLike lacks: more than one window, units with an
// empty settings block, and event links that never reach an end.
ByteVec TwoWindows() {
  rt::fmt::Window a{.form = kForm, .header_text0 = "first"};
  a.units = {Unit(kForm, 0x00010001, {}), Unit(0x16010002, 0x0001000B, ButtonBlock(false))};
  rt::fmt::Window b{.form = 0x52010002, .header_text1 = "second"};
  // Links that go round: each button hands its events to the other.
  b.units = {Unit(0x52010002, 0x00010001, WindowBlock(1)),
             Unit(0x16020001, 0x0001000B, {}, {}, 0x16020002),
             Unit(0x16020002, 0x0001000B, {}, {}, 0x16020001)};
  return rt::fmt::EncodeDescription({a, b});
}

// The folder is made first because ofstream does not create directories. A file that could not be
// opened leaves the stream failed, so the check after the write reports that case as well.
void Write(const fs::path& folder, const std::string& name, const ByteVec& bytes) {
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
    std::exit(1);
  }
}

// The settings fuzzer's first byte picks the component, in its own order.
void WriteBlock(const fs::path& folder, uint8_t component, const std::string& name, const ByteVec& block) {
  // The fuzzer takes this byte off again, so the create routine sees the block alone. A timer seed
  // is a 5 followed by the timer's block.
  ByteVec input{component};
  input.insert(input.end(), block.begin(), block.end());
  Write(folder, name, input);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path blocks = root / "settings_block";
  // Six versions, so that every version branch in WindowBlock is taken by at least one seed.
  for (uint32_t v = 1; v <= 6; ++v) WriteBlock(blocks, 0, "window-v" + std::to_string(v), WindowBlock(v));
  WriteBlock(blocks, 1, "edit-box-v1", EditBoxBlock(1));
  WriteBlock(blocks, 1, "edit-box-v2", EditBoxBlock(2));
  WriteBlock(blocks, 2, "button", ButtonBlock(false));
  WriteBlock(blocks, 2, "button-font", ButtonBlock(true));
  WriteBlock(blocks, 3, "slider", SliderBlock());
  WriteBlock(blocks, 4, "file-dialog", FileDialogBlock());
  WriteBlock(blocks, 5, "timer", TimerBlock());
  WriteBlock(blocks, 6, "drop-target", DropTargetBlock());
  // A seed of one byte leaves no block: the fuzzer then passes null and size 0. The bound and the
  // component numbers above must match kComponents in the settings fuzzer, which has seven
  // entries.
  for (uint8_t c = 0; c < 7; ++c) WriteBlock(blocks, c, "empty-" + std::to_string(c), {});

  const fs::path descriptions = root / "description";
  Write(descriptions, "player-like", PlayerLike());
  Write(descriptions, "two-windows", TwoWindows());
  Write(descriptions, "no-windows", rt::fmt::EncodeDescription({}));

  // Command texts as the media player and its tests send them.
  const fs::path commands = root / "command";
  const char* const texts[] = {
      "play zmedia1", "play a from 1500 to 3000", "pause a", "resume a", "stop a", "seek a to start",
      "seek a to end", "seek a to 250", "status a mode", "status a position", "status a length",
      "status a time format", "set a time format milliseconds", "set a time format ms", "close a", "close all"};
  // File names: UTF-8, Latin-1, GBK bytes, the escapes' own code points.
  const fs::path names = root / "file_name";
  // The third and fourth names hold the same character, U+6B4C, once as UTF-8 and once as GBK. The
  // fifth holds U+EF80 and U+EFFF, and the last a character outside the 16-bit range, which takes
  // four bytes in UTF-8.
  const char* const name_seeds[] = {"/music/a.mp3", "/music/caf\xE9 \xFF.mp3", "/music/\xE6\xAD\x8C.mp3",
                                    "/music/\xB8\xE8.mp3", "/x/\xEE\xBE\x80\xEE\xBF\xBF", "/x/\xF0\x9F\x8E\xB5"};
  int name_count = 0;
  for (std::string_view t : name_seeds)
    Write(names, "name-" + std::to_string(name_count++), ByteVec(t.begin(), t.end()));

  int n = 0;
  for (const char* text : texts) {
    const std::string_view t(text);
    // The view ends before the literal's closing zero, so the seed has only the text; the command
    // fuzzer gets a zero back from c_str().
    Write(commands, "command-" + std::to_string(n++), ByteVec(t.begin(), t.end()));
  }
  return 0;
}
