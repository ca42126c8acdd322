// Button: a push button with a GBK caption; event 0 on every click.
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "components.h"
#include "services.h"
#include "runtime/settings_block.h"

namespace core {
namespace {

constexpr uint32_t kHighestVersion = 1;
// Own numbers 0 (picture) and 5 (font) hold byte strings and are not readable as values.
constexpr int32_t kKind = 1, kCaption = 2, kHAlign = 3, kVAlign = 4;
constexpr int32_t kClicked = 0;
constexpr size_t kFontDescriptionSize = 60;
constexpr char kDefaultCaption[] = "\xB0\xB4\xC5\xA5";  // 按钮

struct ButtonSettings {
  int32_t kind = 0;
  int32_t h_align = 1;
  int32_t v_align = 1;
  std::string picture;
  std::string font;
  std::string caption = kDefaultCaption;
};

bool ReadSettings(const rt::CreateArgs& args, ButtonSettings& s) {
  rt::SettingsBlock block(args.block, args.block_size);
  if (block.empty()) return true;
  uint32_t version = 0;
  return block.Version(kHighestVersion, version) && block.Int(s.kind) && block.Int(s.h_align) &&
         block.Int(s.v_align) && block.Bytes(s.picture) && block.Bytes(s.font) &&
         block.Text(s.caption);
}

int32_t LittleInt(const std::string& bytes, size_t at) {
  return static_cast<int32_t>(rt::LittleWord(reinterpret_cast<const uint8_t*>(bytes.data()) + at));
}

constexpr int64_t kLargestFontPixels = 1000;

// A 60-byte font description: height, width, escapement, orientation and
// weight as words, then italic, underline, strikeout and five bytes we do not
// use, then a 32-byte zero-terminated face name.
QFont FontFrom(const std::string& d, const QFont& base) {
  QFont font = base;
  const int32_t height = LittleInt(d, 0);
  const int32_t weight = LittleInt(d, 16);
  // The height is in pixels: negative gives the character height, positive the cell height.
  // Its magnitude is taken in 64 bits and kept to a size a button can show.
  if (height != 0) {
    const int64_t pixels = std::abs(int64_t{height});
    font.setPixelSize(static_cast<int>(std::min<int64_t>(pixels, kLargestFontPixels)));
  }
  if (weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
  font.setItalic(d[20] != 0);
  font.setUnderline(d[21] != 0);
  font.setStrikeOut(d[22] != 0);
  const std::string face(d.data() + 28, strnlen(d.data() + 28, 32));
  if (!face.empty()) font.setFamilies({ToQt(face)});
  return font;
}

class Button final : public rt::Unit {
 public:
  Button(const rt::CreateArgs& args, ButtonSettings s)
      : form_(args.form), unit_(args.unit), s_(std::move(s)), button_(new QPushButton(args.parent)) {
    button_->setGeometry(args.left, args.top, args.width, args.height);
    button_->setEnabled(!args.disabled);
    button_->setText(ToQt(s_.caption));
    button_->setDefault(s_.kind == 1);
    if (s_.font.size() == kFontDescriptionSize) button_->setFont(FontFrom(s_.font, button_->font()));
    QObject::connect(button_, &QPushButton::clicked, button_,
                     [this] { RaiseEvent(form_, unit_, kClicked); });
  }
  ~Button() override { delete button_.data(); }

  QWidget* widget() override { return button_; }

  bool ReadProperty(int32_t own_index, int32_t, uint64_t& value) override {
    switch (own_index) {
      case kKind: value = rt::IntValue(s_.kind); return true;
      case kHAlign: value = rt::IntValue(s_.h_align); return true;
      case kVAlign: value = rt::IntValue(s_.v_align); return true;
      case kCaption: value = HeapCopy(s_.caption); return true;
      default: return false;  // picture and font are not readable as values
    }
  }

  bool WriteProperty(int32_t own_index, int32_t, uint64_t value) override {
    switch (own_index) {
      case kKind:
        s_.kind = rt::LowInt(value);
        if (button_) button_->setDefault(s_.kind == 1);
        return true;
      case kHAlign: s_.h_align = rt::LowInt(value); return true;
      case kVAlign: s_.v_align = rt::LowInt(value); return true;
      case kCaption:
        s_.caption = TextOf(value);
        if (button_) button_->setText(ToQt(s_.caption));
        return true;
      default: return false;
    }
  }

 private:
  rt::FormId form_ = 0;
  rt::UnitId unit_ = 0;
  ButtonSettings s_;
  QPointer<QPushButton> button_;
};

}  // namespace

rt::Unit* CreateButton(const rt::CreateArgs& args) {
  ButtonSettings settings;
  if (!ReadSettings(args, settings)) return nullptr;
  return new Button(args, std::move(settings));
}

}  // namespace core
