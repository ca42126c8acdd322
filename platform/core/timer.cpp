// Timer: raises event 0 once per interval from its creation, on the GUI thread.
// Each tick is due a whole interval after the one before it, counted from the
// creation, and is never delivered before it is due; ticks that fall due while
// the thread is busy come as one, and the next keeps the original cadence.
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "components.h"
#include "services.h"
#include "runtime/settings_block.h"

namespace core {
namespace {

constexpr uint32_t kHighestVersion = 1;
constexpr int32_t kInterval = 0;
constexpr int32_t kTick = 0;

using Clock = std::chrono::steady_clock;

class Timer final : public rt::Unit {
 public:
  Timer(const rt::CreateArgs& args, int32_t interval_ms) : form_(args.form), unit_(args.unit) {
    // One single-shot timer armed for the next due time: at most one tick is ever pending.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Expired(); });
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
    if (interval_ms_ <= 0) return;
    due_ = Clock::now() + std::chrono::milliseconds(interval_ms_);
    Arm(Clock::now());
  }

  // Arms the toolkit timer for the time left to the due time, rounded up.
  void Arm(Clock::time_point now) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due_ - now);
    timer_.start(std::max(left, std::chrono::milliseconds(0)));
  }

  void Expired() {
    Clock::time_point now = Clock::now();
    // Woken before the due time: wait for the rest.
    if (now < due_) {
      Arm(now);
      return;
    }
    // The next due time keeps the cadence; slots missed while busy are dropped, not replayed.
    const auto interval = std::chrono::milliseconds(interval_ms_);
    due_ += interval;
    if (due_ <= now) due_ += interval * ((now - due_) / interval + 1);
    Arm(now);
    RaiseEvent(form_, unit_, kTick);  // last: a handler may write the interval or end the unit
  }

  rt::FormId form_ = 0;
  rt::UnitId unit_ = 0;
  int32_t interval_ms_ = 0;
  Clock::time_point due_{};
  QTimer timer_;
};

}  // namespace

rt::Unit* CreateTimer(const rt::CreateArgs& args) {
  int32_t interval_ms = 0;
  rt::SettingsBlock block(args.block, args.block_size);
  if (!block.empty()) {
    uint32_t version = 0;
    if (!block.Version(kHighestVersion, version) || !block.Int(interval_ms)) return nullptr;
  }
  return new Timer(args, interval_ms);
}

}  // namespace core
