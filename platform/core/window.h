// The window component: a program window built from its settings block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/library.h"

namespace core {

inline constexpr rt::ComponentTypeCode kWindowType = 0x00010001;
inline constexpr uint32_t kHighestWindowVersion = 6;
inline constexpr uint32_t kButtonFaceColour = 0xff000000;

// Every field of the block, at its default.
struct WindowSettings {
  int32_t border = 2;
  int32_t picture_layout = 1;
  uint32_t background_colour = kButtonFaceColour;
  int32_t maximise_box = 0;
  int32_t minimise_box = 1;
  int32_t control_box = 1;
  int32_t start_state = 1;
  int32_t movable = 1;
  int32_t music_mode = 0;
  int32_t enter_moves_focus = 0;
  int32_t esc_closes = 1;
  int32_t f1_opens_help = 0;
  int32_t help_topic = 0;
  int32_t in_task_bar = 1;      // from version 2
  int32_t drag_anywhere = 0;    // from version 3
  int32_t shape = 0;            // from version 3
  int32_t topmost = 0;          // from version 4
  int32_t caption_active = 0;   // from version 5
  std::string window_class;     // version 6
  std::vector<uint8_t> picture;
  std::vector<uint8_t> icon;
  std::vector<uint8_t> music;
  std::string title;  // GBK
  std::string help_file;
};

// Defaults, then the block; false for a version above 6 or a short block.
// A null block or size 0 leaves the defaults.
bool ReadWindowSettings(const uint8_t* block, int32_t size, WindowSettings& out);

struct Origin {
  int32_t left = 0;
  int32_t top = 0;
};
// Centred on a screen; the remainder of an odd difference is dropped toward zero.
constexpr Origin CentredOrigin(int32_t screen_width, int32_t screen_height, int32_t width, int32_t height) {
  return {(screen_width - width) / 2, (screen_height - height) / 2};
}

rt::Unit* CreateWindowUnit(const rt::CreateArgs& args);

}  // namespace core
