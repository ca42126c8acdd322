// Writer of the stored window-description forms, usable at compile time, so
// that a program's description and the tests' own are readable C++.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace rt::fmt {

using ByteVec = std::vector<uint8_t>;

// A little-endian byte sequence built field by field.
class Bytes {
 public:
  constexpr Bytes() = default;

  constexpr Bytes& Word(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) data_.push_back(static_cast<uint8_t>(v >> shift));
    return *this;
  }
  constexpr Bytes& Int(int32_t v) { return Word(static_cast<uint32_t>(v)); }
  // 32-bit length, then the bytes, no terminating zero.
  constexpr Bytes& Counted(std::string_view text) {
    Word(static_cast<uint32_t>(text.size()));
    for (char c : text) data_.push_back(static_cast<uint8_t>(c));
    return *this;
  }
  // 32-bit length, then the bytes.
  constexpr Bytes& ByteString(const ByteVec& bytes) {
    Word(static_cast<uint32_t>(bytes.size()));
    return Raw(bytes);
  }
  // The bytes and one terminating zero.
  constexpr Bytes& ZText(std::string_view text) {
    for (char c : text) data_.push_back(static_cast<uint8_t>(c));
    data_.push_back(0);
    return *this;
  }
  constexpr Bytes& Raw(const ByteVec& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  constexpr const ByteVec& data() const { return data_; }
  constexpr ByteVec Take() { return std::move(data_); }

 private:
  ByteVec data_;
};

struct Binding {
  int32_t event = 0;
  int32_t handler = -1;  // index into the program's handler table; -1 none
};

// The 24 fields of a unit's record, in stored order.
struct UnitRecord {
  uint32_t type = 0;
  uint32_t binding_link = 0;
  std::array<uint32_t, 4> reserved_a{};
  std::string_view name{};
  std::string_view second_text{};
  uint32_t object_slot = 0;
  int32_t left = 0, top = 0, width = 0, height = 0;
  uint32_t cursor_slot = 0;
  uint32_t container = 0;
  std::vector<uint32_t> children{};
  ByteVec cursor_data{0, 0, 0, 0};
  std::string_view tag{};
  uint32_t reserved_b = 0;
  uint32_t flags = 0;
  int32_t tab_order = 0;
  std::vector<Binding> bindings{};
  std::array<uint32_t, 5> reserved_c{};
  ByteVec block{};

  constexpr ByteVec Encode() const {
    Bytes b;
    b.Word(type).Word(binding_link);
    for (uint32_t w : reserved_a) b.Word(w);
    b.ZText(name).ZText(second_text).Word(object_slot);
    b.Int(left).Int(top).Int(width).Int(height).Word(cursor_slot).Word(container);
    b.Word(static_cast<uint32_t>(children.size()));
    for (uint32_t c : children) b.Word(c);
    b.ByteString(cursor_data).ZText(tag).Word(reserved_b).Word(flags).Int(tab_order);
    b.Int(static_cast<int32_t>(bindings.size()));
    for (const Binding& e : bindings) b.Int(e.event).Int(e.handler);
    for (uint32_t w : reserved_c) b.Word(w);
    b.Raw(block);
    return b.Take();
  }
};

// A menu item's shorter record.
struct MenuItemRecord {
  uint32_t type = 0x00010003;
  std::string_view name{};
  std::array<uint8_t, 12> state{};
  std::string_view caption{};
  int32_t handler = -1;

  constexpr ByteVec Encode() const {
    Bytes b;
    b.Word(type).Word(0).Word(0).Word(0).Word(0).Word(0).ZText(name).ZText({});
    for (uint8_t s : state) b.Raw({s});
    b.ZText(caption).Int(handler);
    return b.Take();
  }
};

struct UnitEntry {
  uint32_t id = 0;
  ByteVec record{};  // an encoded UnitRecord or MenuItemRecord
};

struct Window {
  uint32_t form = 0;
  uint32_t header_word0 = 0;
  uint32_t header_word1 = 0;
  std::string_view header_text0{};
  std::string_view header_text1{};
  std::vector<UnitEntry> units{};
};

// Count, byte size, ids, offsets and records; offsets and size computed.
constexpr ByteVec EncodeUnitTable(const std::vector<UnitEntry>& units) {
  const auto n = static_cast<uint32_t>(units.size());
  uint32_t area = 0;
  for (const UnitEntry& u : units) area += 4 + static_cast<uint32_t>(u.record.size());
  Bytes b;
  b.Word(n).Word(8 * n + area);
  for (const UnitEntry& u : units) b.Word(u.id);
  uint32_t offset = 0;
  for (const UnitEntry& u : units) {
    b.Word(offset);
    offset += 4 + static_cast<uint32_t>(u.record.size());
  }
  for (const UnitEntry& u : units) b.ByteString(u.record);
  return b.Take();
}

// Window map, then each window's header and unit table.
constexpr ByteVec EncodeDescription(const std::vector<Window>& windows) {
  const auto w = static_cast<uint32_t>(windows.size());
  Bytes b;
  b.Word(8 * w);
  for (const Window& win : windows) b.Word(win.form);
  for (uint32_t i = 0; i < w; ++i) b.Word(0);
  for (const Window& win : windows) {
    b.Word(win.header_word0).Word(win.header_word1);
    b.Counted(win.header_text0).Counted(win.header_text1);
    b.Raw(EncodeUnitTable(win.units));
  }
  return b.Take();
}

// Freezes a constexpr-built sequence: N comes from another constexpr call.
template <size_t N>
constexpr std::array<uint8_t, N> ToArray(const ByteVec& bytes) {
  std::array<uint8_t, N> out{};
  for (size_t i = 0; i < N && i < bytes.size(); ++i) out[i] = bytes[i];
  return out;
}

}  // namespace rt::fmt
