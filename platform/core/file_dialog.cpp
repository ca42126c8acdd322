// File dialog settings: the 92-byte block and the 23 properties.
#include "file_dialog.h"

#include <algorithm>

#include "components.h"
#include "services.h"
#include "runtime/settings_block.h"

namespace core {
namespace {

// Keeps a file dialog's settings and answers property reads and writes on them. The create routine
// fills the words and texts from the block, or leaves the defaults when it is empty; later
// accesses turn a property number into a slot through the two tables below.
constexpr uint32_t kHighestVersion = 1;

// Own property number of each word and text.
constexpr int32_t kWordProperty[kWordCount] = {0, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 21};
// Property 18 sits at place 12 of the word table and so reaches words[12]; property 5, at place 3
// here, reaches texts[3].
constexpr int32_t kTextProperty[kTextCount] = {1, 2, 3, 5, 6, 17, 19};

template <size_t N>
int IndexOf(const int32_t (&table)[N], int32_t own_index) {
  const auto* it = std::find(std::begin(table), std::end(table), own_index);
  return it == std::end(table) ? -1 : static_cast<int>(it - std::begin(table));
}

}  // namespace

bool FileDialogUnit::ReadProperty(int32_t own_index, int32_t, uint64_t& value) {
  if (const int w = IndexOf(kWordProperty, own_index); w >= 0) {
    value = rt::IntValue(settings_.words[w]);
    return true;
  }
  if (const int t = IndexOf(kTextProperty, own_index); t >= 0) {
    value = HeapCopy(settings_.texts[t]);
    return true;
  }
  return false;
}

bool FileDialogUnit::WriteProperty(int32_t own_index, int32_t, uint64_t value) {
  if (const int w = IndexOf(kWordProperty, own_index); w >= 0) {
    int32_t v = rt::LowInt(value);
    // Only writes are limited: 9 becomes 3 here, but a loaded kind stays as stored, so
    // ShowFileDialog tests it again.
    if (w == kKind) v = std::clamp(v, 0, 3);
    if (w == kFilterIndex) v = std::max(v, 0);
    settings_.words[w] = v;
    return true;
  }
  if (const int t = IndexOf(kTextProperty, own_index); t >= 0) {
    settings_.texts[t] = TextOf(value);
    return true;
  }
  return false;
}

rt::Unit* CreateFileDialog(const rt::CreateArgs& args) {
  FileDialogSettings s;
  rt::SettingsBlock block(args.block, args.block_size);
  if (!block.empty()) {
    uint32_t version = 0;
    if (!block.Version(kHighestVersion, version)) return nullptr;
    // Words must be read before texts, each in enum order; one failed read means no unit at all.
    for (int32_t& word : s.words)
      if (!block.Int(word)) return nullptr;
    for (std::string& text : s.texts)
      if (!block.Text(text)) return nullptr;
  }
  return new FileDialogUnit(args, std::move(s));
}

}  // namespace core
