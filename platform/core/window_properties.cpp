// The window's property table: its own numbers, read and written through the unit.
#include <QString>

#include "text/gbk.h"
#include "window_unit.h"

namespace core {
namespace {

// Answers reads and writes of the window's properties by number, with settings_ as the store
// behind them. Numbers of plain integers go through IntField, which serves both directions; texts
// and byte data leave as fresh copies from CopyOut, or as 0 when empty or when no allocator is
// given. A write to the title, background or movable also acts on the live window, while the
// others only change the stored value.
uint64_t CopyOut(const rt::RuntimeServices* services, const void* data, size_t size) {
  if (size == 0 || services == nullptr || services->alloc_text == nullptr) return 0;
  return rt::TextValue(services->alloc_text(static_cast<const char*>(data), size));
}

// Own property numbers of the window's settings.
enum Own : int32_t {
  // Callers pass these numbers, counted from kTitle = 0 to kWindowClass = 23, so inserting or
  // reordering a name shifts the ones after it.
  kTitle = 0, kBorder, kBackground, kPicture, kPictureLayout, kMusic, kMusicMode, kControlBox,
  kMaximiseBox, kMinimiseBox, kStartState, kMovable, kIcon, kEnterMovesFocus, kEscCloses,
  kF1OpensHelp, kHelpFile, kHelpTopic, kInTaskBar, kDragAnywhere, kShape, kTopmost,
  kCaptionActive, kWindowClass,
};

// Points into the settings themselves, so a write through it is the change. Null covers unknown
// numbers as well as texts, byte data and the background, which the callers handle first.
int32_t* IntField(WindowSettings& s, int32_t own) {
  switch (own) {
    case kBorder: return &s.border;
    case kPictureLayout: return &s.picture_layout;
    case kMusicMode: return &s.music_mode;
    case kControlBox: return &s.control_box;
    case kMaximiseBox: return &s.maximise_box;
    case kMinimiseBox: return &s.minimise_box;
    case kStartState: return &s.start_state;
    case kMovable: return &s.movable;
    case kEnterMovesFocus: return &s.enter_moves_focus;
    case kEscCloses: return &s.esc_closes;
    case kF1OpensHelp: return &s.f1_opens_help;
    case kHelpTopic: return &s.help_topic;
    case kInTaskBar: return &s.in_task_bar;
    case kDragAnywhere: return &s.drag_anywhere;
    case kShape: return &s.shape;
    case kTopmost: return &s.topmost;
    case kCaptionActive: return &s.caption_active;
    default: return nullptr;
  }
}

}  // namespace

bool WindowUnit::ReadProperty(int32_t own, int32_t, uint64_t& value) {
  switch (own) {
    // Texts go out in their stored bytes, with no conversion; the title stays GBK.
    case kTitle: value = CopyOut(services_, settings_.title.data(), settings_.title.size()); return true;
    case kHelpFile: value = CopyOut(services_, settings_.help_file.data(), settings_.help_file.size()); return true;
    case kWindowClass: value = CopyOut(services_, settings_.window_class.data(), settings_.window_class.size()); return true;
    case kPicture: value = CopyOut(services_, settings_.picture.data(), settings_.picture.size()); return true;
    case kMusic: value = CopyOut(services_, settings_.music.data(), settings_.music.size()); return true;
    case kIcon: value = CopyOut(services_, settings_.icon.data(), settings_.icon.size()); return true;
    case kBackground: value = settings_.background_colour; return true;
    // Tells how the window stands now, not the stored setting, so a start state just written need
    // not read back the same.
    case kStartState:
      value = rt::IntValue(face_->isMinimized()   ? rt::start_state::kMinimised
                           : face_->isMaximized() ? rt::start_state::kMaximised
                                                  : rt::start_state::kStoredPosition);
      return true;
    default:
      if (int32_t* field = IntField(settings_, own)) {
        value = rt::IntValue(*field);
        return true;
      }
      return false;
  }
}

bool WindowUnit::WriteProperty(int32_t own, int32_t, uint64_t value) {
  // Meaningful only for the text properties; for the others the same value is taken as a number. A
  // null text empties the setting.
  const char* text = rt::AsText(value);
  switch (own) {
    case kTitle:
      settings_.title = text != nullptr ? text : "";
      face_->setWindowTitle(QString::fromStdString(text::GbkToUtf8(settings_.title)));
      return true;
    case kHelpFile: settings_.help_file = text != nullptr ? text : ""; return true;
    case kWindowClass: settings_.window_class = text != nullptr ? text : ""; return true;
    case kBackground:
      settings_.background_colour = static_cast<uint32_t>(value);
      ApplyBackground();
      return true;
    case kPicture: case kMusic: case kIcon: return false;  // a bare address carries no length
    default:
      if (int32_t* field = IntField(settings_, own)) {
        *field = rt::LowInt(value);
        // ApplyMovable reads settings_.movable, so the field is stored first. The key and drag
        // settings need no such step, as they are looked up at each press.
        if (own == kMovable) ApplyMovable();
        return true;
      }
      return false;
  }
}

}  // namespace core
