// Playback on real pipelines: lengths, the pause toggle's click sequences,
// seeks, end of stream.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <ostream>
#include <thread>

#include "device.h"
#include "mci_test_util.h"
#include "test_support/fixtures.h"
#include "test_support/process.h"

namespace {

using namespace mci;
using namespace std::chrono_literals;
using mci_test::Ask;
using mci_test::AskNumber;
using mci_test::MciTest;
using mci_test::Send;
using test_support::Fixture;
using test_support::FixturePath;

constexpr long long kFrameMs = 26;  // one MP3 frame at 44.1 kHz

// Samples an independent decoder (lame's) gets from the file, in ms.
double DecodedMs(const std::string& mp3) {
  const std::string wav = mp3 + ".decoded.wav";
  EXPECT_EQ(test_support::RunProgram({"lame", "--quiet", "--decode", mp3, wav}), 0);
  const std::string samples = test_support::RunProgramOutput({"sox", "--i", "-s", wav});
  return static_cast<double>(std::atoll(samples.c_str()) * 1000 / 44100);
}

// Polls "status mode" until it reads `mode` or `limit` passes.
bool WaitForMode(const std::string& alias, const std::string& mode, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (Ask("status " + alias + " mode") == mode) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

class PlaybackTest : public MciTest {
 protected:
  void OpenFixture(Fixture f, const char* alias = "a") {
    ASSERT_EQ(Open("MPEGvideo", FixturePath(f).c_str(), alias), kSuccess);
  }
};

TEST_F(PlaybackTest, LengthIsExactFromTheOpenOn) {
  const struct {
    Fixture fixture;
    bool header_less;  // no frame-count header: compare with a full decode
  } cases[] = {
      {Fixture::kToneCbr, false}, {Fixture::kToneCbrNoInfo, true}, {Fixture::kVbrXing, false},
      {Fixture::kVbrNoXing, true}, {Fixture::k999ms, false},       {Fixture::k1000ms, false},
      {Fixture::k1500ms, false},  {Fixture::k205960ms, false},
  };
  for (const auto& c : cases) {
    const std::string& path = FixturePath(c.fixture);
    const double expected = c.header_less ? DecodedMs(path) : static_cast<double>(test_support::FixtureSourceMs(c.fixture));
    OpenFixture(c.fixture, "len");
    EXPECT_NEAR(AskNumber("status len length"), expected, kFrameMs) << path;
    Send("close len");
  }
}

TEST_F(PlaybackTest, PositionFollowsPlayAndHoldsWhilePaused) {
  OpenFixture(Fixture::kToneCbr);
  EXPECT_EQ(AskNumber("status a position"), 0);
  ASSERT_EQ(Send("play a"), kSuccess);
  std::this_thread::sleep_for(500ms);
  const double playing_ms = AskNumber("status a position");
  EXPECT_GT(playing_ms, 250);
  EXPECT_LT(playing_ms, 1500);
  ASSERT_EQ(Send("pause a"), kSuccess);
  const double paused_ms = AskNumber("status a position");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(AskNumber("status a position"), paused_ms);
  ASSERT_EQ(Send("resume a"), kSuccess);
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(AskNumber("status a position"), paused_ms + 150);
}

// Polls "status position" until it passes `ms` or `limit` passes; gives the last reading.
double WaitForPosition(const std::string& alias, double ms, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  double now_ms = AskNumber("status " + alias + " position");
  while (now_ms <= ms && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(20ms);
    now_ms = AskNumber("status " + alias + " position");
  }
  return now_ms;
}

// A slow engine (a loaded machine, a sound server that answers late): every
// wait ends at once, with the state change or the seek still under way. The
// device must report where it is going, or it shows "stopped" while it plays.
TEST_F(PlaybackTest, AChangeThatOutlastsItsWaitShowsTheStateItGoesTo) {
  OpenFixture(Fixture::kToneCbr);
  struct SlowEngine {
    SlowEngine() { SetStateWaitBound(0ms); }
    ~SlowEngine() { SetStateWaitBound(3000ms); }
  } slow;
  ASSERT_EQ(Send("play a"), kSuccess);
  EXPECT_EQ(Ask("status a mode"), "playing");
  EXPECT_GT(WaitForPosition("a", 1500, 5s), 1500) << "it plays";

  ASSERT_EQ(Send("stop a"), kSuccess);
  ASSERT_EQ(Send("seek a to start"), kSuccess);
  EXPECT_EQ(Ask("status a mode"), "stopped");
  EXPECT_EQ(AskNumber("status a position"), 0);

  ASSERT_EQ(Send("play a"), kSuccess);
  EXPECT_EQ(Ask("status a mode"), "playing");
  std::this_thread::sleep_for(500ms);
  const double replayed_ms = WaitForPosition("a", 100, 5s);
  EXPECT_GT(replayed_ms, 100) << "it plays again";
  EXPECT_LT(replayed_ms, 1400) << "from the start";

  ASSERT_EQ(Send("pause a"), kSuccess);
  EXPECT_EQ(Ask("status a mode"), "paused");
  const double paused_ms = AskNumber("status a position");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(AskNumber("status a position"), paused_ms);
  ASSERT_EQ(Send("resume a"), kSuccess);
  EXPECT_EQ(Ask("status a mode"), "playing");
  EXPECT_GT(WaitForPosition("a", paused_ms + 200, 5s), paused_ms + 200);
}

// The player's buttons as command sequences: Play sends "play", Pause sends
// "pause" or "resume" by a toggle that Play clears, Stop sends "stop" and,
// when accepted, "seek to start"; Open closes and reopens under the alias.
struct Click {
  enum Kind { kPlay, kPause, kStop, kOpen } kind;
  const char* mode;  // expected "status mode" afterwards; nullptr: nothing is open
};

// Keeps test names free of raw bytes: CTest lists what gtest prints.
void PrintTo(const Click& click, std::ostream* os) {
  static const char* const kNames[] = {"play", "pause", "stop", "open"};
  *os << kNames[click.kind] << "->" << (click.mode != nullptr ? click.mode : "none");
}

class ClickSequenceTest : public PlaybackTest, public ::testing::WithParamInterface<std::vector<Click>> {
 protected:
  void Do(Click::Kind kind) {
    switch (kind) {
      case Click::kPlay:
        toggle_ = false;
        Send("play p");
        break;
      case Click::kPause:
        Send(toggle_ ? "resume p" : "pause p");
        toggle_ = !toggle_;
        break;
      case Click::kStop:
        if (Send("stop p") == kSuccess) Send("seek p to start");
        break;
      case Click::kOpen:
        Send("close p");
        Open("MPEGvideo", FixturePath(Fixture::kVbrXing).c_str(), "p");
        break;
    }
  }
  bool toggle_ = false;
};

TEST_P(ClickSequenceTest, ModesAndPositionsFollowTheClicks) {
  const std::vector<Click>& clicks = GetParam();
  const bool opened = clicks.front().mode != nullptr;
  if (opened) OpenFixture(Fixture::kToneCbr, "p");
  double last_ms = 0;
  for (size_t i = 0; i < clicks.size(); ++i) {
    const Click::Kind kind = clicks[i].kind;
    Do(kind);
    std::this_thread::sleep_for(150ms);
    char mode[32] = "";
    const ErrorCode e = SendString("status p mode", mode, sizeof mode);
    if (clicks[i].mode == nullptr) {
      EXPECT_EQ(e, kErrNoSuchDevice) << "click " << i;
      continue;
    }
    EXPECT_STREQ(mode, clicks[i].mode) << "click " << i;
    const double pos_ms = AskNumber("status p position");
    if (kind == Click::kStop || kind == Click::kOpen) {
      EXPECT_EQ(pos_ms, 0) << "click " << i;
    }
    if (std::string(mode) == "playing") {
      EXPECT_GT(pos_ms, last_ms) << "click " << i;
    }
    last_ms = pos_ms;
  }
  if (!opened) {
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "seek p to start"), 0);
  }
}

using C = Click;
INSTANTIATE_TEST_SUITE_P(
    Clicks, ClickSequenceTest,
    ::testing::Values(
        // A: Play, Pause, Pause
        std::vector<Click>{{C::kPlay, "playing"}, {C::kPause, "paused"}, {C::kPause, "playing"}},
        // B: Play, Pause, Stop, Pause (resume to a stopped device), Pause (pause a stopped one)
        std::vector<Click>{{C::kPlay, "playing"}, {C::kPause, "paused"}, {C::kStop, "stopped"},
                           {C::kPause, "stopped"}, {C::kPause, "stopped"}},
        // C: Pause, Pause with nothing open
        std::vector<Click>{{C::kPause, nullptr}, {C::kPause, nullptr}},
        // D: Stop with nothing open
        std::vector<Click>{{C::kStop, nullptr}},
        // E: Play, Pause, Stop, Play: plays from the start
        std::vector<Click>{{C::kPlay, "playing"}, {C::kPause, "paused"}, {C::kStop, "stopped"},
                           {C::kPlay, "playing"}},
        // F: Play, Pause, Play, Pause
        std::vector<Click>{{C::kPlay, "playing"}, {C::kPause, "paused"}, {C::kPlay, "playing"},
                           {C::kPause, "paused"}},
        // G: Play, Pause, Open, Pause (resume to a newly opened device)
        std::vector<Click>{{C::kPlay, "playing"}, {C::kPause, "paused"}, {C::kOpen, "stopped"},
                           {C::kPause, "stopped"}},
        // H: Play, Stop, Pause (pause a stopped device)
        std::vector<Click>{{C::kPlay, "playing"}, {C::kStop, "stopped"}, {C::kPause, "stopped"}}),
    [](const ::testing::TestParamInfo<std::vector<Click>>& param) {
      return std::string(1, static_cast<char>('A' + param.index));  // sequences A to H above
    });

TEST_F(PlaybackTest, EndOfStreamStopsAtTheLengthAndPlayDoesNotRewind) {
  OpenFixture(Fixture::k1500ms);
  const double length_ms = AskNumber("status a length");
  ASSERT_EQ(Send("seek a to 1000"), kSuccess);
  ASSERT_EQ(Send("play a"), kSuccess);
  ASSERT_TRUE(WaitForMode("a", "stopped", 5s));
  EXPECT_EQ(AskNumber("status a position"), length_ms);
  EXPECT_EQ(Send("play a"), kSuccess);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Ask("status a mode"), "stopped");
  EXPECT_EQ(AskNumber("status a position"), length_ms);
  ASSERT_EQ(Send("seek a to start"), kSuccess);
  ASSERT_EQ(Send("play a"), kSuccess);
  EXPECT_EQ(Ask("status a mode"), "playing");
}

TEST_F(PlaybackTest, SeeksLeaveTheDeviceStoppedAtTheTarget) {
  OpenFixture(Fixture::kToneCbr);
  const double length_ms = AskNumber("status a length");
  // While stopped.
  ASSERT_EQ(Send("seek a to 3000"), kSuccess);
  EXPECT_EQ(AskNumber("status a position"), 3000);
  ASSERT_EQ(Send("play a"), kSuccess);
  std::this_thread::sleep_for(200ms);
  EXPECT_GE(AskNumber("status a position"), 3000);
  // While paused: the device stops at the target and plays on from there.
  ASSERT_EQ(Send("pause a"), kSuccess);
  ASSERT_EQ(Send("seek a to 1000"), kSuccess);
  EXPECT_EQ(Ask("status a mode"), "stopped");
  EXPECT_EQ(AskNumber("status a position"), 1000);
  ASSERT_EQ(Send("play a"), kSuccess);
  std::this_thread::sleep_for(200ms);
  const double pos_ms = AskNumber("status a position");
  EXPECT_GE(pos_ms, 1000);
  EXPECT_LT(pos_ms, 2000);
  // While playing, and to the end.
  ASSERT_EQ(Send("seek a to end"), kSuccess);
  EXPECT_EQ(Ask("status a mode"), "stopped");
  EXPECT_EQ(AskNumber("status a position"), length_ms);
  ASSERT_EQ(Send("seek a to start"), kSuccess);
  EXPECT_EQ(AskNumber("status a position"), 0);
}

TEST_F(PlaybackTest, PlayFromToStopsAtTheEndPosition) {
  OpenFixture(Fixture::kToneCbr);
  ASSERT_EQ(Send("play a from 1000 to 1400"), kSuccess);
  EXPECT_EQ(Ask("status a mode"), "playing");
  ASSERT_TRUE(WaitForMode("a", "stopped", 5s));
  EXPECT_NEAR(AskNumber("status a position"), 1400, kFrameMs);
  // A later plain play is not held to the old end.
  ASSERT_EQ(Send("seek a to 2000"), kSuccess);
  ASSERT_EQ(Send("play a"), kSuccess);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Ask("status a mode"), "playing");
  EXPECT_GT(AskNumber("status a position"), 2100);
}

TEST_F(PlaybackTest, PauseAndResumeOutsideTheirModesChangeNothing) {
  OpenFixture(Fixture::kToneCbr);
  EXPECT_EQ(Send("pause a"), kSuccess);
  EXPECT_EQ(Ask("status a mode"), "stopped");
  EXPECT_EQ(Send("resume a"), kSuccess);
  EXPECT_EQ(Ask("status a mode"), "stopped");
  ASSERT_EQ(Send("play a"), kSuccess);
  EXPECT_EQ(Send("resume a"), kSuccess);
  EXPECT_EQ(Send("play a"), kSuccess);
  EXPECT_EQ(Ask("status a mode"), "playing");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Send("stop a"), kSuccess);
  const double stopped_ms = AskNumber("status a position");
  EXPECT_GT(stopped_ms, 0);  // stop does not rewind
  EXPECT_EQ(Send("stop a"), kSuccess);
  EXPECT_EQ(AskNumber("status a position"), stopped_ms);
}

// A file GStreamer plays but cannot time: FLAC whose stream header gives
// "unknown" (0) as its sample count. Made from a 3 s tone.
std::string FlacWithoutLength() {
  const std::string path = test_support::FixtureDir() + "/no_length.flac";
  EXPECT_EQ(test_support::RunProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "3",
                                      "sine", "440", "gain", "-6"}),
            0);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // "fLaC", a 4-byte block header, then the stream info: the 36-bit sample
  // count starts in the low nibble of its 14th byte.
  constexpr size_t kCount = 4 + 4 + 13;
  EXPECT_GT(bytes.size(), kCount + 5);
  bytes[kCount] = static_cast<char>(bytes[kCount] & 0xf0);
  for (size_t i = 1; i <= 4; ++i) bytes[kCount + i] = 0;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

// With no length known, positions are not held to a length of 0: pause keeps
// where it was, a play from 0 plays, and the end of the stream is where the
// sound ended.
TEST_F(PlaybackTest, UnknownLengthNeitherZeroesThePositionNorCountsAsTheEnd) {
  ASSERT_EQ(Open("waveaudio", FlacWithoutLength().c_str(), "u"), kSuccess);
  ASSERT_EQ(AskNumber("status u length"), 0);
  ASSERT_EQ(Send("play u"), kSuccess);
  std::this_thread::sleep_for(600ms);
  ASSERT_EQ(Send("pause u"), kSuccess);
  EXPECT_EQ(Ask("status u mode"), "paused");
  const double paused_ms = AskNumber("status u position");
  EXPECT_GT(paused_ms, 300);
  EXPECT_LT(paused_ms, 2000);
  ASSERT_EQ(Send("stop u"), kSuccess);
  ASSERT_EQ(Send("seek u to start"), kSuccess);
  ASSERT_EQ(Send("play u from 0"), kSuccess);
  EXPECT_EQ(Ask("status u mode"), "playing");
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(AskNumber("status u position"), 100);
  ASSERT_TRUE(WaitForMode("u", "stopped", 5s));
  EXPECT_NEAR(AskNumber("status u position"), 3000, 100);
}

}  // namespace
