// The window's settings block, read version by version.
#include "runtime/settings_block.h"
#include "window.h"

namespace core {

// Reads the settings block field by field into a fresh set of defaults and hands it over only when
// every read succeeded. The output is reset first, so a refused block leaves plain defaults
// behind, not half a window.
bool ReadWindowSettings(const uint8_t* data, int32_t size, WindowSettings& out) {
  out = WindowSettings{};
  rt::SettingsBlock block(data, size);
  if (block.empty()) return true;
  uint32_t version = 0;
  if (!block.Version(kHighestWindowVersion, version)) return false;
  WindowSettings s;
  bool ok = block.Int(s.border) && block.Int(s.picture_layout) && block.Word(s.background_colour) &&
            block.Int(s.maximise_box) && block.Int(s.minimise_box) && block.Int(s.control_box) &&
            block.Int(s.start_state) && block.Int(s.movable) && block.Int(s.music_mode) &&
            block.Int(s.enter_moves_focus) && block.Int(s.esc_closes) && block.Int(s.f1_opens_help) &&
            block.Int(s.help_topic);
  // Later versions add fields before the picture. A version 3 block has in_task_bar, drag_anywhere
  // and shape, then goes straight on to the picture; topmost, caption_active and window_class keep
  // their defaults.
  if (ok && version >= 2) ok = block.Int(s.in_task_bar);
  if (ok && version >= 3) ok = block.Int(s.drag_anywhere) && block.Int(s.shape);
  if (ok && version >= 4) ok = block.Int(s.topmost);
  if (ok && version >= 5) ok = block.Int(s.caption_active);
  if (ok && version >= 6) ok = block.Text(s.window_class);
  ok = ok && block.Bytes(s.picture) && block.Bytes(s.icon) && block.Bytes(s.music) && block.Text(s.title) &&
       block.Text(s.help_file);
  if (!ok) return false;
  out = std::move(s);
  return true;
}

}  // namespace core
