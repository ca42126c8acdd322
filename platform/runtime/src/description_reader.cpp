// Strictly forward reader of the stored description forms.
#include "description_reader.h"

#include <cstring>
#include <stdexcept>

namespace rt::desc {
namespace {

// Turns stored description bytes into a Description, then answers look-ups on it. Read walks the
// window map, then each window's header and unit table, giving each nested region its own bounded
// Cursor so that a bad length inside a record cannot run past that record's end. An overrun
// travels as an Overrun exception up to Read, which turns it into an error text. ResolveHandlers
// has to run between Read and FindHandler, because until then every binding's handler pointer is
// null.
struct Overrun : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A window on bytes that refuses to read past its end.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t remaining() const { return size_ - pos_; }

  const uint8_t* Take(size_t n, const char* what) {
    // Comparing n with what is left, instead of adding it to pos_, cannot wrap for a huge n, and
    // it keeps pos_ at or below size_, which remaining() relies on.
    if (n > remaining()) throw Overrun(std::string("the description ends inside ") + what);
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  uint32_t Word(const char* what) {
    const uint8_t* p = Take(4, what);
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
  int32_t Int(const char* what) { return static_cast<int32_t>(Word(what)); }
  std::vector<uint8_t> Bytes(size_t n, const char* what) {
    const uint8_t* p = Take(n, what);
    return {p, p + n};
  }
  // Length word; 0 or below is empty; the text ends at a zero byte.
  std::string Counted(const char* what) {
    int32_t n = Int(what);
    if (n <= 0) return {};
    // All n bytes are consumed even when the text stops earlier: length 5 with "ab", a zero and
    // two more bytes gives "ab" and still moves on by 5, so the next field stays aligned.
    const uint8_t* p = Take(static_cast<size_t>(n), what);
    size_t len = strnlen(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
    return {reinterpret_cast<const char*>(p), len};
  }
  std::vector<uint8_t> ByteString(const char* what) {
    int32_t n = Int(what);
    if (n <= 0) return {};
    return Bytes(static_cast<size_t>(n), what);
  }
  std::string ZText(const char* what) {
    const void* end = std::memchr(data_ + pos_, 0, remaining());
    if (end == nullptr) throw Overrun(std::string("the description ends inside ") + what);
    size_t len = static_cast<size_t>(static_cast<const uint8_t*>(end) - (data_ + pos_));
    std::string s(reinterpret_cast<const char*>(data_ + pos_), len);
    // The extra 1 steps over the terminating zero, so an empty text still takes one byte.
    pos_ += len + 1;
    return s;
  }
  void Skip(size_t n, const char* what) { Take(n, what); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

Record ReadMenuItem(Cursor& c) {
  Record r;
  r.menu_item = true;
  r.type = c.Word("a menu item's type");
  r.binding_link = c.Word("a menu item's binding link");
  c.Skip(16, "a menu item's reserved words");
  r.name = c.ZText("a menu item's name");
  c.ZText("a menu item's second text");
  c.Skip(12, "a menu item's state");
  r.caption = c.ZText("a menu item's caption");
  // Stored as a binding for event 0, the single reference goes through ResolveHandlers and
  // FindHandler just like a unit's bindings.
  r.bindings.push_back({0, c.Int("a menu item's handler"), nullptr});
  return r;
}

Record ReadUnitRecord(Cursor& c) {
  Record r;
  r.type = c.Word("a unit's type");
  r.binding_link = c.Word("a unit's binding link");
  c.Skip(16, "a unit's reserved words");
  r.name = c.ZText("a unit's name");
  c.ZText("a unit's second text");
  c.Skip(4, "a unit's object slot");
  r.left = c.Int("a unit's left");
  r.top = c.Int("a unit's top");
  r.width = c.Int("a unit's width");
  r.height = c.Int("a unit's height");
  c.Skip(4, "a unit's cursor slot");
  r.container = c.Word("a unit's container");
  uint32_t n = c.Word("a unit's child count");
  // Dividing avoids the overflow that n * 4 could have, and rejects a huge count before the list
  // grows. With 10 bytes left, 2 children pass and 3 throw.
  if (n > c.remaining() / 4) throw Overrun("the description ends inside a unit's children");
  for (uint32_t i = 0; i < n; ++i) r.children.push_back(c.Word("a unit's children"));
  // Read unsigned, unlike the length in Counted: 0xFFFFFFFF here is an overrun, not an empty
  // string.
  uint32_t m = c.Word("a unit's cursor length");
  r.cursor_data = c.Bytes(m, "a unit's cursor data");
  r.tag = c.ZText("a unit's tag");
  c.Skip(4, "a unit's reserved word");
  r.flags = c.Word("a unit's flags");
  r.tab_order = c.Int("a unit's tab order");
  int32_t k = c.Int("a unit's binding count");
  // The sign test comes first because a negative k would become enormous as size_t. A negative
  // count passes and simply yields no bindings.
  if (k > 0 && static_cast<size_t>(k) > c.remaining() / 8)
    throw Overrun("the description ends inside a unit's bindings");
  for (int32_t i = 0; i < k; ++i) {
    Binding b;
    b.event = c.Int("a binding");
    b.handler_ref = c.Int("a binding");
    r.bindings.push_back(b);
  }
  c.Skip(20, "a unit's trailing reserved words");
  // The settings block has no length of its own; it is whatever the record still holds, so the
  // cursor passed in must end exactly where the record does.
  r.block = c.Bytes(c.remaining(), "a settings block");
  return r;
}

std::vector<Unit> ReadUnitTable(Cursor& outer) {
  uint32_t n = outer.Word("a unit table's count");
  uint32_t s = outer.Word("a unit table's byte size");
  // The byte size covers ids, offsets and records but not the two words before them: one unit with
  // a 10-byte record gives 8 + 4 + 10 = 22. The outer cursor moves past the whole table whatever
  // the records inside use.
  Cursor table(outer.Take(s, "a unit table"), s);
  // Has to precede the two vectors, which are sized by n straight from the data.
  if (n > table.remaining() / 8) throw Overrun("a unit table's ids and offsets pass its end");
  std::vector<Unit> units(n);
  std::vector<uint32_t> offsets(n);
  for (auto& u : units) u.id = table.Word("a unit id");
  for (auto& o : offsets) o = table.Word("a record offset");
  const size_t area_size = table.remaining();
  const uint8_t* area = table.Take(area_size, "the record area");
  for (uint32_t i = 0; i < n; ++i) {
    // Offsets count from the start of the record area, after the ids and offsets. One equal to
    // area_size passes here but fails on the length word that follows.
    if (offsets[i] > area_size) throw Overrun("a record offset points past its table");
    Cursor at(area + offsets[i], area_size - offsets[i]);
    uint32_t len = at.Word("a record length");
    Cursor rec(at.Take(len, "a unit record"), len);
    // The id, not the record's type word, decides which layout is read.
    units[i].record = IsMenuItem(units[i].id) ? ReadMenuItem(rec) : ReadUnitRecord(rec);
  }
  return units;
}

}  // namespace

ReadResult Read(const uint8_t* data, size_t size) {
  ReadResult result;
  if (size == 0) {
    result.ok = true;
    return result;
  }
  try {
    Cursor c(data, size);
    uint32_t map_len = c.Word("the window map's length");
    Cursor map(c.Take(map_len, "the window map"), map_len);
    // Each window takes 8 bytes of the map, with all form ids stored first and a second word per
    // window after them. Just the ids are read, so a 16-byte map gives 2 windows from its first 8
    // bytes.
    const uint32_t windows = map_len / 8;
    for (uint32_t i = 0; i < windows; ++i) {
      Window w;
      w.form = map.Word("the window map");
      result.description.windows.push_back(std::move(w));
    }
    for (Window& w : result.description.windows) {
      w.header_word0 = c.Word("a window header");
      w.header_word1 = c.Word("a window header");
      w.header_text0 = c.Counted("a window header's text");
      w.header_text1 = c.Counted("a window header's text");
      w.units = ReadUnitTable(c);
    }
    result.ok = true;
  } catch (const Overrun& e) {
    // Drops windows already read, so a failed result never carries half a description.
    result.description = {};
    result.error = e.what();
  }
  return result;
}

std::string ResolveHandlers(Description& description, const HandlerTable* table) {
  // Without a table the count is 0, so every reference except -1 is reported as an error.
  const int32_t count = table != nullptr ? table->count : 0;
  for (Window& w : description.windows) {
    for (Unit& u : w.units) {
      for (Binding& b : u.record.bindings) {
        if (b.handler_ref == -1) {
          b.handler = nullptr;
        } else if (b.handler_ref < 0 || b.handler_ref >= count) {
          return "unit " + std::to_string(u.id) + " refers to handler " +
                 std::to_string(b.handler_ref) + ", which the program does not have";
        } else {
          b.handler = table->entries[b.handler_ref];
        }
      }
    }
  }
  return {};
}

// Both the low 24 bits and bits 24 to 27 must be non-zero: 0x16000001 is valid, while 0x10000001
// and 0x16000000 are not.
bool IsValidId(uint32_t id) { return (id & 0x00ffffffu) != 0 && (id & 0x0f000000u) != 0; }

bool IsMenuItem(uint32_t id) { return (id >> 28) == 2 && ((id >> 24) & 0xfu) == 6; }

Window* FindWindow(Description& description, uint32_t form) {
  if (!IsValidId(form)) return nullptr;
  for (Window& w : description.windows)
    if (w.form == form) return &w;
  return nullptr;
}

int FindUnit(const Window& window, uint32_t unit) {
  if (!IsValidId(unit)) return -1;
  for (size_t i = 0; i < window.units.size(); ++i)
    if (window.units[i].id == unit) return static_cast<int>(i);
  return -1;
}

std::vector<int> CreationOrder(const Window& window) {
  std::vector<int> order;
  const int n = static_cast<int>(window.units.size());
  if (n == 0) return order;
  if (!IsMenuItem(window.units[0].id)) order.push_back(0);
  // Gives table indices, not ids. With four units of which index 2 is a menu item, the order is 0,
  // 3, 1.
  for (int i = n - 1; i >= 1; --i)
    if (!IsMenuItem(window.units[static_cast<size_t>(i)].id)) order.push_back(i);
  return order;
}

EventHandler FindHandler(const Window& window, int index, int32_t event, bool& circular) {
  circular = false;
  size_t steps = 0;
  for (;;) {
    const Record& r = window.units[static_cast<size_t>(index)].record;
    if (r.binding_link == 0) break;
    int next = FindUnit(window, r.binding_link);
    // A missing target or a link to itself ends the chain quietly, as does a unit of another type
    // below; the bindings of the unit reached so far then apply.
    if (next < 0 || next == index) break;
    if (window.units[static_cast<size_t>(next)].record.type != r.type) break;
    // A chain without repeats makes fewer moves than there are units, so exceeding that number
    // proves a loop. Two units linked to each other are caught on the third step.
    if (++steps > window.units.size()) {
      circular = true;
      return nullptr;
    }
    index = next;
  }
  // Once a link has been followed, the starting unit's own bindings are not consulted. The first
  // binding for the event wins, even if its handler is null.
  for (const Binding& b : window.units[static_cast<size_t>(index)].record.bindings)
    if (b.event == event) return b.handler;
  return nullptr;
}

}  // namespace rt::desc
