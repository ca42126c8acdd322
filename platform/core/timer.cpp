// Timer: event 0 on every expiry of a toolkit timer on the GUI thread.
#include <QTimer>

#include "components.h"
#include "services.h"
#include "settings_block.h"

namespace core {
namespace {

constexpr uint32_t kHighestVersion = 1;
constexpr int32_t kInterval = 0;
constexpr int32_t kTick = 0;

class Timer final : public rt::Unit {
 public:
  Timer(const rt::CreateArgs& args, int32_t interval_ms) : form_(args.form), unit_(args.unit) {
    // A late tick is merged with the next, so at most one is ever pending.
    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { RaiseEvent(form_, unit_, kTick); });
    Restart(interval_ms);
  }

  bool ReadProperty(int32_t own_index, int32_t, uint64_t& value) override {
    if (own_index != kInterval) return false;
    value = rt::IntValue(interval_ms_);
    return true;
  }

  bool WriteProperty(int32_t own_index, int32_t, uint64_t value) override {
    if (own_index != kInterval) return false;
    Restart(rt::LowInt(value));
    return true;
  }

 private:
  void Restart(int32_t interval_ms) {
    interval_ms_ = interval_ms;
    timer_.stop();
    if (interval_ms_ > 0) timer_.start(interval_ms_);
  }

  rt::FormId form_ = 0;
  rt::UnitId unit_ = 0;
  int32_t interval_ms_ = 0;
  QTimer timer_;
};

}  // namespace

rt::Unit* CreateTimer(const rt::CreateArgs& args) {
  int32_t interval_ms = 0;
  SettingsBlock block(args.block, args.block_size);
  if (!block.empty()) {
    uint32_t version = 0;
    if (!block.Version(kHighestVersion, version) || !block.Int(interval_ms)) return nullptr;
  }
  return new Timer(args, interval_ms);
}

}  // namespace core
