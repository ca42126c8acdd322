// The player as a user meets it: the built program in its own process on an
// Xvfb display, sound into a private sound server's null sink, driven only by
// real X input. The state box and the slider are read over accessibility, as
// a screen reader reads them; what the sink heard is compared with the file's
// own decoded audio.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "desktop.h"
#include "sound.h"
#include "test_support/process.h"
#include "test_support/pulse_server.h"
#include "test_support/recording.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using test_support::LoudSpan;
using test_support::MonitorRecorder;
using test_support::PulseServer;

// The lines of /proc/PID/maps for writable memory the program shares with
// another process (nothing is open, so no sound server is among them).
std::string SharedMappings(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line, shared;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms;
    fields >> range >> perms;
    if (perms.size() == 4 && perms[1] == 'w' && perms[3] == 's') shared += line + "\n";
  }
  return shared;
}

constexpr char kPlaying[] = "播放状态";
constexpr char kStopped[] = "停止状态";
constexpr char kUnknown[] = "未知状态";

struct Place {
  const char* what;
  const char* role;
  const char* caption;
  int x, y, width, height;  // in the window's client area
};

// The seven controls where the window description puts them, in TAB order.
constexpr Place kControls[] = {
    {"path box", "text", "", 0, 32, 296, 32},    {"打开", "push button", "打开", 312, 32, 48, 32},
    {"slider", "slider", "", 0, 96, 296, 32},    {"state box", "text", "", 312, 104, 56, 24},
    {"播放", "push button", "播放", 16, 168, 48, 32}, {"暂停", "push button", "暂停", 96, 168, 48, 32},
    {"停止", "push button", "停止", 184, 168, 48, 32},
};
enum Control { kPathBox, kOpen, kSlider, kStateBox, kPlay, kPause, kStop, kControlCount };

// Waits for the process to end; its exit status, or nothing at the deadline.
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
  std::optional<int> result;
  WaitFor(
      [&] {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      },
      timeout);
  return result;
}

bool FileContains(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str().find(text) != std::string::npos;
}

// Steps with their times since the test began, for reading a failure's log.
void Note(const std::string& step) {
  static const auto start = Clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  std::fprintf(stderr, "[%6lld ms] %s\n", static_cast<long long>(ms), step.c_str());
}

std::string Describe(const std::optional<Widget>& w) {
  if (!w) return "nothing";
  return w->role + " '" + w->name + "' at " + std::to_string(w->x) + "," + std::to_string(w->y);
}

struct Sample {
  double seconds;  // since the click
  std::string state;
  double value;
};

class PlayerSession : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    variant_ = GetParam() ? "openbox" : "nowm";
    artefacts_ = E2E_ARTEFACT_DIR;
    std::filesystem::create_directories(artefacts_);
    char pattern[] = "/tmp/zv-e2e-XXXXXX";  // short and plain: it is typed into the dialog
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;

    desktop_ = std::make_unique<Desktop>(dir_, GetParam());
    ASSERT_TRUE(desktop_->ready()) << desktop_->error();
    pulse_ = std::make_unique<PulseServer>();
    ASSERT_TRUE(pulse_->running());
    // The road a user's machine takes: the default output finds the server.
    setenv("PULSE_SERVER", pulse_->address().c_str(), 1);
    unsetenv("ZORVAK_AUDIO_SINK");

    // One log per test: the two tests of a desktop may run at the same time.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string log = Artefact(test.substr(0, test.find('/')) + ".log");
    std::filesystem::remove(log);
    player_ = test_support::StartProgram({E2E_PROGRAM}, {}, log);
    ASSERT_GT(player_, 0);
    ASSERT_TRUE(WaitFor([&] { return VisibleWindows(player_).size() == 1; }, 20s)) << "no window appeared";
    window_ = VisibleWindows(player_).front();
    ASSERT_TRUE(WaitFor([&] { return ClientOrigin(window_).has_value(); }, 5s));
    origin_ = *ClientOrigin(window_);
    reader_ = std::make_unique<WidgetReader>(player_, dir_ + "/probe.log");
    ASSERT_TRUE(WaitFor([&] { return Read(kStateBox).has_value() && StateText() == kUnknown; }, 20s))
        << "the controls cannot be read at their places over accessibility";
  }

  void TearDown() override {
    if (player_ > 0) test_support::StopProgram(player_, SIGKILL);
    recorder_.reset();
    reader_.reset();
    pulse_.reset();
    desktop_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::string Artefact(const std::string& name) const { return artefacts_ + "/" + variant_ + "-" + name; }

  std::pair<int, int> Centre(Control c) const {
    const Place& p = kControls[c];
    return {origin_.first + p.x + p.width / 2, origin_.second + p.y + p.height / 2};
  }
  void ClickOn(Control c) {
    const auto [x, y] = Centre(c);
    Click(x, y);
  }

  // The widget that accessibility shows at the control's rectangle.
  std::optional<Widget> Read(Control c) {
    const Place& p = kControls[c];
    for (const Widget& w : reader_->MainWindowControls()) {
      if (w.x == origin_.first + p.x && w.y == origin_.second + p.y && w.width == p.width &&
          w.height == p.height && w.role == p.role)
        return w;
    }
    return std::nullopt;
  }
  std::string StateText() {
    const auto w = Read(kStateBox);
    return w ? w->text : "(unreadable)";
  }
  std::string PathText() {
    const auto w = Read(kPathBox);
    return w ? w->text : "(unreadable)";
  }
  Widget Slider() { return Read(kSlider).value_or(Widget{}); }
  bool WaitState(const char* text, std::chrono::milliseconds timeout = 10s) {
    return WaitFor([&] { return StateText() == text; }, timeout);
  }

  size_t DialogCount() {
    size_t n = 0;
    for (const Widget& w : reader_->TopLevels())
      if (w.role == "dialog" || w.role == "file chooser") ++n;
    return n;
  }

  // Clicks 打开, types the path into the dialog's focused file-name field and
  // confirms with Return.
  void OpenThroughDialog(const std::string& path) {
    ClickOn(kOpen);
    ASSERT_TRUE(WaitFor([&] { return DialogCount() == 1; }, 15s)) << "no file dialog";
    ASSERT_TRUE(WaitFor(
        [&] {
          const auto f = reader_->Focused();
          return f && f->role == "text" && f->y != Read(kPathBox).value_or(Widget{}).y;
        },
        10s))
        << "the dialog's file-name field has no focus";
    Type(path);
    ASSERT_TRUE(WaitFor([&] { const auto f = reader_->Focused(); return f && f->text == path; }, 10s))
        << "the typed path did not arrive in the dialog";
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return DialogCount() == 0; }, 10s)) << "the dialog stayed open";
  }

  // Makes the sweep every session plays and opens it through the dialog:
  // the path box shows it and the player is stopped.
  void OpenSweep() {
    sweep_ = MakeMp3(dir_ + "/sweep.mp3", {"synth", "8", "sine", "300-1100"});
    ASSERT_FALSE(sweep_.empty());
    Note("open through the dialog");
    ASSERT_NO_FATAL_FAILURE(OpenThroughDialog(sweep_));
    EXPECT_TRUE(WaitFor([&] { return PathText() == sweep_; }, 5s)) << "path box: " << PathText();
    EXPECT_TRUE(WaitState(kStopped)) << StateText();
  }

  // Records what the sink plays from now on.
  void StartHearing() {
    recorder_ = std::make_unique<MonitorRecorder>(*pulse_, dir_ + "/heard.wav");
    ASSERT_TRUE(WaitFor(
        [&] {
          std::error_code ec;
          return std::filesystem::file_size(recorder_->path(), ec) > 20000 && !ec;
        },
        10s))
        << "the monitor records nothing";
  }

  // Clicks 播放 and waits until the player plays with the thumb at `seconds`.
  void PlayUntil(double seconds) {
    ClickOn(kPlay);
    ASSERT_TRUE(WaitFor([&] { return StateText() == kPlaying && Slider().value >= seconds; }, 10s))
        << StateText() << ", thumb at " << Slider().value;
  }

  // Clicks 停止 so the sound ends where a span of the recording can end.
  void StopSound() {
    ClickOn(kStop);
    ASSERT_TRUE(WaitState(kStopped)) << StateText();
  }

  struct Heard {
    int64_t from_ms, to_ms;  // file positions at the span's ends
  };
  struct Hearing {
    test_support::Wav heard;
    std::vector<LoudSpan> spans;
    std::string listing;
    double file_db = 0;          // the sweep's own level
    std::vector<Heard> places;   // of the spans played from the sweep
  };

  // Ends the recording: `count` loud spans, the first `from_sweep` of them
  // played from the sweep, each at the file's own pace and level.
  void Hear(size_t count, size_t from_sweep, Hearing& h) {
    std::this_thread::sleep_for(300ms);  // the sound's tail reaches the sink
    recorder_->Stop();
    h.heard = test_support::ReadWav(recorder_->path());
    const test_support::Wav decoded = Decode(sweep_, dir_ + "/sweep.wav");
    ASSERT_GT(decoded.DurationMs(), 7900);
    const SweepMap sweep_at(decoded);
    h.file_db = MedianDb(test_support::RmsPerWindowDb(decoded, 10));
    h.spans = test_support::LoudSpans(h.heard);
    std::ostringstream listing;
    for (const LoudSpan& s : h.spans) listing << " [" << s.start_ms << " ms, " << s.length_ms << " ms]";
    h.listing = listing.str();
    ASSERT_EQ(h.spans.size(), count) << "heard" << h.listing << " in " << h.heard.DurationMs() << " ms";

    for (size_t i = 0; i < from_sweep; ++i) {
      const LoudSpan& s = h.spans[i];
      SCOPED_TRACE(testing::Message() << "span " << i << h.listing);
      const int64_t from = sweep_at.PositionMs(FrequencyHz(h.heard, s.start_ms + 20, 40)) - 40;
      const int64_t to = sweep_at.PositionMs(FrequencyHz(h.heard, s.start_ms + s.length_ms - 60, 40)) + 40;
      h.places.push_back({from, to});
      Note("heard " + std::to_string(s.length_ms) + " ms at " + std::to_string(MedianDb(s.inner_db)) +
           " dBFS (file " + std::to_string(h.file_db) + "): the file from " + std::to_string(from) + " to " +
           std::to_string(to) + " ms");
      // Played at the file's own pace: as long as the stretch of the file it covers.
      EXPECT_NEAR(static_cast<double>(s.length_ms), static_cast<double>(to - from), 120.0)
          << "file from " << from << " to " << to << " ms";
      EXPECT_NEAR(MedianDb(s.inner_db), h.file_db, 1.5);
    }
  }

  std::string variant_, artefacts_, dir_, window_, sweep_;
  std::pair<int, int> origin_;
  std::unique_ptr<Desktop> desktop_;
  std::unique_ptr<PulseServer> pulse_;
  std::unique_ptr<WidgetReader> reader_;
  std::unique_ptr<MonitorRecorder> recorder_;
  pid_t player_ = -1;
};

// Each step of a session starts from a fresh program, so a fault in one
// hides none of the others: every check as the user sees it and as the sink
// heard it.

// Idle: nothing open, the slider at the left end of its default range, every
// control at its place.
TEST_P(PlayerSession, IdleShowsEveryControlAtItsPlace) {
  EXPECT_EQ(PathText(), "");
  Widget slider = Slider();
  EXPECT_EQ(slider.value, 1);
  EXPECT_EQ(slider.minimum, 1);
  EXPECT_EQ(slider.maximum, 10);
  for (int c = 0; c < kControlCount; ++c) {
    const auto w = Read(static_cast<Control>(c));
    ASSERT_TRUE(w.has_value()) << kControls[c].what << " is not at its place";
    EXPECT_EQ(w->name, kControls[c].caption);
  }
  EXPECT_TRUE(Screenshot(window_, Artefact("idle.png")));
  // Its repaints (the caret blinks twice a second) go over the X connection:
  // an image shared with the server would make each one wait for the server.
  EXPECT_EQ(SharedMappings(player_), "");
}

// Open through the dialog and play: 播放状态, the scale becomes 1 to 8, the
// thumb follows the seconds and the sweep sounds from its start.
TEST_P(PlayerSession, OpenThenPlayFollowsTheSecondsFromTheStart) {
  ASSERT_NO_FATAL_FAILURE(OpenSweep());
  ASSERT_NO_FATAL_FAILURE(StartHearing());

  Note("click 播放");
  ClickOn(kPlay);
  const auto played_at = Clock::now();
  std::vector<Sample> samples;
  bool shot = false;
  ASSERT_TRUE(WaitFor(
      [&] {
        const Widget s = Slider();
        const std::chrono::duration<double> t = Clock::now() - played_at;
        samples.push_back({t.count(), StateText(), s.value});
        if (!shot && samples.back().state == kPlaying && s.value >= 2)
          shot = Screenshot(window_, Artefact("playing.png"));
        return s.value >= 3;
      },
      15s, 100ms))
      << "the slider did not reach 3 s";
  EXPECT_EQ(Slider().maximum, 8);
  EXPECT_EQ(Slider().minimum, 1);
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    SCOPED_TRACE(testing::Message() << "at " << s.seconds << " s: " << s.state << ", " << s.value);
    if (i > 0) {
      EXPECT_GE(s.value, samples[i - 1].value) << "the thumb went back";
      EXPECT_LE(s.value - samples[i - 1].value, 1) << "the thumb skipped a second";
    }
    // Whole seconds played, the first second shown at the left end; the
    // margin is the start of the sound and the tick's 100 ms.
    EXPECT_LE(s.value, std::max(1.0, std::floor(s.seconds + 0.2)));
    EXPECT_GE(s.value, std::floor(s.seconds - 1.5));
  }
  EXPECT_EQ(samples.back().state, kPlaying);

  ASSERT_NO_FATAL_FAILURE(StopSound());
  Hearing h;
  ASSERT_NO_FATAL_FAILURE(Hear(1, 1, h));
  EXPECT_LT(h.places[0].from_ms, 150) << "the first play did not start at the beginning";
}

// Pause: the stopped text, the thumb and the sound held where they were.
// Pause again: playback goes on from the place it paused, not from the start.
TEST_P(PlayerSession, PauseHoldsAndPauseAgainGoesOnFromThere) {
  ASSERT_NO_FATAL_FAILURE(OpenSweep());
  ASSERT_NO_FATAL_FAILURE(StartHearing());
  ASSERT_NO_FATAL_FAILURE(PlayUntil(3));

  Note("click 暂停");
  ClickOn(kPause);
  ASSERT_TRUE(WaitState(kStopped)) << StateText();
  const double paused_value = Slider().value;
  EXPECT_TRUE(Screenshot(window_, Artefact("paused.png")));
  const auto hold_until = Clock::now() + 1200ms;
  while (Clock::now() < hold_until) {
    EXPECT_EQ(StateText(), kStopped);
    EXPECT_EQ(Slider().value, paused_value) << "the thumb moved while paused";
    std::this_thread::sleep_for(100ms);
  }

  Note("click 暂停 again");
  ClickOn(kPause);
  ASSERT_TRUE(WaitState(kPlaying)) << StateText();
  double lowest = paused_value;
  ASSERT_TRUE(WaitFor(
      [&] {
        const double v = Slider().value;
        lowest = std::min(lowest, v);
        return v >= paused_value + 1;
      },
      10s))
      << "the thumb did not move on after the resume";
  EXPECT_EQ(lowest, paused_value);

  ASSERT_NO_FATAL_FAILURE(StopSound());
  Hearing h;
  ASSERT_NO_FATAL_FAILURE(Hear(2, 2, h));
  EXPECT_NEAR(static_cast<double>(h.places[1].from_ms), static_cast<double>(h.places[0].to_ms), 200.0)
      << "the resume did not go on from the pause";
  EXPECT_GE(h.spans[1].start_ms - (h.spans[0].start_ms + h.spans[0].length_ms), 1100) << "sound while paused";
  // The slider showed the place the sound had reached.
  EXPECT_NEAR(paused_value, std::max(1.0, std::floor(static_cast<double>(h.places[0].to_ms) / 1000.0)), 1.0);
}

// Stop: the thumb at the start; play again starts the file over.
TEST_P(PlayerSession, StopGoesToTheStartAndPlayStartsOver) {
  ASSERT_NO_FATAL_FAILURE(OpenSweep());
  ASSERT_NO_FATAL_FAILURE(StartHearing());
  ASSERT_NO_FATAL_FAILURE(PlayUntil(3));

  Note("click 停止");
  ClickOn(kStop);
  EXPECT_TRUE(WaitFor([&] { return StateText() == kStopped && Slider().value == Slider().minimum; }, 10s))
      << StateText() << ", thumb at " << Slider().value;

  Note("click 播放 after the stop");
  ASSERT_NO_FATAL_FAILURE(PlayUntil(2));

  ASSERT_NO_FATAL_FAILURE(StopSound());
  Hearing h;
  ASSERT_NO_FATAL_FAILURE(Hear(2, 2, h));
  EXPECT_LT(h.places[1].from_ms, 150) << "play after stop did not start at the beginning";
}

// A second file dropped on the window while the first plays is opened
// stopped at its start; play plays it; Esc while it plays ends the program
// with status 0.
TEST_P(PlayerSession, ADropWhilePlayingOpensThatFileAndEscEnds) {
  const std::string tone = MakeMp3(dir_ + "/tone.mp3", {"synth", "3", "sine", "1500"});
  ASSERT_FALSE(tone.empty());
  ASSERT_NO_FATAL_FAILURE(OpenSweep());
  ASSERT_NO_FATAL_FAILURE(StartHearing());
  ASSERT_NO_FATAL_FAILURE(PlayUntil(2));

  const std::string drag_log = dir_ + "/drag.log";
  const pid_t source = test_support::StartProgram({"/usr/bin/python3", E2E_DRAG_SOURCE, tone}, {}, drag_log);
  ASSERT_GT(source, 0);
  ASSERT_TRUE(WaitFor([&] { return FileContains(drag_log, "ready") && VisibleWindows(source).size() == 1; }, 15s))
      << "no drag source";
  const std::string source_window = VisibleWindows(source).front();
  ASSERT_TRUE(WaitFor([&] { return ClientOrigin(source_window).has_value(); }, 5s));
  const auto [sx, sy] = *ClientOrigin(source_window);
  MoveMouse(sx + 60, sy + 40);
  Note("drag starts");
  PressButton();
  ASSERT_TRUE(WaitFor([&] { return FileContains(drag_log, "dragging"); }, 10s)) << "the drag did not start";
  // A drag moves: the target learns of it from the motion, step by step.
  const auto [tx, ty] = std::make_pair(origin_.first + 340, origin_.second + 200);
  for (int i = 1; i <= 12; ++i) {
    MoveMouse(sx + 60 + (tx - sx - 60) * i / 12, sy + 40 + (ty - sy - 40) * i / 12);
    std::this_thread::sleep_for(30ms);
  }
  // The target answers each position; let the last answer come back.
  for (int i = 0; i < 3; ++i) {
    MoveMouse(tx + i, ty);
    std::this_thread::sleep_for(60ms);
  }
  Note("drop");
  ReleaseButton();
  std::vector<std::string> states_after_drop;
  EXPECT_TRUE(WaitFor([&] {
    const std::string state = StateText();
    if (states_after_drop.empty() || states_after_drop.back() != state) states_after_drop.push_back(state);
    return FileContains(drag_log, "drag finished");
  }, 10s));
  for (const std::string& state : states_after_drop) Note("state box after the drop: " + state);
  EXPECT_TRUE(FileContains(drag_log, "drag finished: accepted")) << "the window refused the drop";
  EXPECT_EQ(WaitExit(source, 10s), 0);
  // The dropped file is open and stopped at its start; the path box still shows the chosen one.
  EXPECT_TRUE(WaitFor([&] { return StateText() == kStopped && Slider().value == Slider().minimum; }, 10s))
      << StateText() << ", thumb at " << Slider().value;
  EXPECT_EQ(PathText(), sweep_);

  // Play plays the dropped file: its length becomes the scale.
  Note("click 播放 on the dropped file");
  ClickOn(kPlay);
  EXPECT_TRUE(WaitFor([&] { return StateText() == kPlaying && Slider().value >= 2; }, 10s));
  EXPECT_EQ(Slider().maximum, 3);

  Note("Esc");
  Key("Escape");
  const std::optional<int> status = WaitExit(player_, 15s);
  ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
  player_ = -1;
  EXPECT_EQ(*status, 0);

  // The sweep up to the drop, then the tone.
  Hearing h;
  ASSERT_NO_FATAL_FAILURE(Hear(2, 1, h));
  const LoudSpan& dropped = h.spans[1];
  EXPECT_NEAR(FrequencyHz(h.heard, dropped.start_ms + 50, 500), 1500.0, 10.0) << "not the dropped file";
  EXPECT_NEAR(MedianDb(dropped.inner_db), h.file_db, 1.5);
}

// TAB walks the seven controls in the window's order from the path box, Shift+TAB
// goes back; a cancelled dialog changes nothing and Esc there does not end
// the program; Esc in the window does.
TEST_P(PlayerSession, KeyboardFocusDialogCancelAndEsc) {
  ASSERT_TRUE(WaitFor([&] { const auto w = Read(kPathBox); return w && w->focused; }, 10s))
      << "the path box does not have the first focus";

  ClickOn(kOpen);
  ASSERT_TRUE(WaitFor([&] { return DialogCount() == 1; }, 15s)) << "no file dialog";
  ASSERT_TRUE(WaitFor([&] { const auto f = reader_->Focused(); return f && f->role == "text"; }, 10s));
  Key("Escape");
  ASSERT_TRUE(WaitFor([&] { return DialogCount() == 0; }, 10s)) << "Esc did not cancel the dialog";
  EXPECT_FALSE(WaitExit(player_, 500ms).has_value()) << "Esc in the dialog ended the program";
  EXPECT_EQ(PathText(), "");
  EXPECT_EQ(StateText(), kUnknown);

  // With no window manager nobody hands the focus back when the dialog goes:
  // the user clicks an empty spot of the window. Either way the window gets
  // the focus again, and 打开, which had it, has it back.
  if (!GetParam()) Click(origin_.first + 340, origin_.second + 200);
  ASSERT_TRUE(WaitFor([&] { const auto w = Read(kOpen); return w && w->focused; }, 10s))
      << "the focus did not come back to 打开; focused: " << Describe(reader_->Focused());
  for (int step = 1; step <= kControlCount; ++step) {
    const auto next = static_cast<Control>((kOpen + step) % kControlCount);
    Key("Tab");
    EXPECT_TRUE(WaitFor([&] { const auto w = Read(next); return w && w->focused; }, 5s))
        << "TAB " << step << " did not reach " << kControls[next].what;
  }
  // Now on 打开 again; back twice: the path box, then round to 停止.
  Key("shift+Tab");
  EXPECT_TRUE(WaitFor([&] { const auto w = Read(kPathBox); return w && w->focused; }, 5s));
  Key("shift+Tab");
  EXPECT_TRUE(WaitFor([&] { const auto w = Read(kStop); return w && w->focused; }, 5s))
      << "Shift+TAB from the path box did not reach 停止";

  Key("Escape");
  const std::optional<int> status = WaitExit(player_, 15s);
  ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
  player_ = -1;
  EXPECT_EQ(*status, 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, PlayerSession, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Openbox" : "NoWindowManager"; });

}  // namespace
}  // namespace e2e
