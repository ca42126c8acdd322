// Slider: stored minimum, maximum and position, from which the shown range and thumb derive.
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "components.h"
#include "services.h"
#include "runtime/settings_block.h"

namespace core {
namespace {

constexpr uint32_t kHighestVersion = 1;
constexpr int32_t kLimit = 32767;
constexpr int32_t kMoved = 0;

// Own property numbers, which are also the order of the settings block's
// words after its version word.
enum Field : int32_t {
  kBorder, kOrientation, kTicks, kTickFrequency, kSelection, kSelectionStart, kSelectionEnd,
  kPageSize, kLineSize, kMinimum, kMaximum, kPosition, kFieldCount
};

// orientation: 0 horizontal, 1 vertical; ticks: 0 none, 1 below, 2 above, 3 both.
constexpr int32_t kDefaults[kFieldCount] = {0, 0, 1, 1, 0, 0, 0, 5, 1, 1, 10, 1};

int32_t Limit(int32_t v) { return std::clamp(v, 0, kLimit); }

// A new value that leaves the thumb on the pixels it was painted on is not
// repainted: the timer moves the position every second, and on a long file the
// thumb moves a pixel only every few seconds. What the slider paints follows
// from the thumb's place alone (the groove's fill ends at the thumb), so a move
// repaints only the span from the old thumb to the new one, not the ticks.
class Bar final : public QSlider {
 public:
  using QSlider::QSlider;

 protected:
  void sliderChange(SliderChange change) override {
    if (change != SliderValueChange || painted_thumb_.isNull()) return QSlider::sliderChange(change);
    const QRect thumb = Thumb();
    if (thumb != painted_thumb_) update(thumb | painted_thumb_);  // the base would repaint it all
  }

  void paintEvent(QPaintEvent* event) override {
    painted_thumb_ = Thumb();
    QSlider::paintEvent(event);
  }

 private:
  QRect Thumb() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  }

  QRect painted_thumb_;
};

class Slider final : public rt::Unit {
 public:
  Slider(const rt::CreateArgs& args, const int32_t (&fields)[kFieldCount])
      : form_(args.form), unit_(args.unit), slider_(new Bar(args.parent)) {
    std::copy(std::begin(fields), std::end(fields), std::begin(f_));
    slider_->setGeometry(args.left, args.top, args.width, args.height);
    slider_->setEnabled(!args.disabled);
    slider_->setOrientation(f_[kOrientation] == 1 ? Qt::Vertical : Qt::Horizontal);
    static constexpr QSlider::TickPosition kTickPositions[] = {
        QSlider::NoTicks, QSlider::TicksBelow, QSlider::TicksAbove, QSlider::TicksBothSides};
    slider_->setTickPosition(kTickPositions[std::clamp(f_[kTicks], 0, 3)]);
    ApplyRange();
    ApplySteps();
    ApplyThumb();
    // Writes block the signal, so whatever arrives here is the user's.
    QObject::connect(slider_, &QSlider::valueChanged, slider_, [this](int value) {
      f_[kPosition] = value;
      RaiseEvent(form_, unit_, kMoved);
    });
  }
  ~Slider() override { delete slider_.data(); }

  QWidget* widget() override { return slider_; }

  bool ReadProperty(int32_t own_index, int32_t, uint64_t& value) override {
    if (own_index < 0 || own_index >= kFieldCount) return false;
    value = rt::IntValue(f_[own_index]);
    return true;
  }

  bool WriteProperty(int32_t own_index, int32_t, uint64_t value) override {
    if (own_index < 0 || own_index >= kFieldCount) return false;
    const int32_t v = rt::LowInt(value);
    switch (own_index) {
      case kMinimum:
      case kMaximum:
        // The stored position is not applied again; the next position write places the thumb.
        f_[own_index] = Limit(v);
        ApplyRange();
        break;
      case kPosition:
        f_[kPosition] = Limit(v);
        ApplyThumb();
        break;
      case kPageSize:
      case kLineSize:
      case kTickFrequency:
        f_[own_index] = v;
        ApplySteps();
        break;
      default:
        f_[own_index] = v;
        break;
    }
    return true;
  }

 private:
  void ApplyRange() {
    if (!slider_) return;
    const QSignalBlocker quiet(slider_);
    slider_->setRange(std::min(f_[kMinimum], f_[kMaximum]), std::max(f_[kMinimum], f_[kMaximum]));
  }

  // Each step lies between 1 and the width of the range.
  void ApplySteps() {
    if (!slider_) return;
    // In 64 bits: stored settings are not limited like writes, and may span all of int32.
    const int64_t span = std::abs(int64_t{f_[kMaximum]} - int64_t{f_[kMinimum]});
    const auto width = static_cast<int32_t>(std::clamp<int64_t>(span, 1, INT32_MAX));
    slider_->setPageStep(std::clamp(f_[kPageSize], 1, width));
    slider_->setSingleStep(std::clamp(f_[kLineSize], 1, width));
    slider_->setTickInterval(std::clamp(f_[kTickFrequency], 1, width));
  }

  // The thumb keeps to the minimum from below, and the maximum wins when it lies below the minimum.
  void ApplyThumb() {
    if (!slider_) return;
    const int32_t t = std::max(f_[kMinimum], f_[kPosition]);
    const QSignalBlocker quiet(slider_);
    slider_->setValue(f_[kMaximum] < t ? f_[kMaximum] : t);
  }

  rt::FormId form_ = 0;
  rt::UnitId unit_ = 0;
  int32_t f_[kFieldCount] = {};
  QPointer<QSlider> slider_;
};

}  // namespace

rt::Unit* CreateSlider(const rt::CreateArgs& args) {
  int32_t fields[kFieldCount];
  std::copy(std::begin(kDefaults), std::end(kDefaults), std::begin(fields));
  rt::SettingsBlock block(args.block, args.block_size);
  if (!block.empty()) {
    uint32_t version = 0;
    if (!block.Version(kHighestVersion, version)) return nullptr;
    if (version >= 1)
      for (int32_t& field : fields)
        if (!block.Int(field)) return nullptr;
  }
  return new Slider(args, fields);
}

}  // namespace core
