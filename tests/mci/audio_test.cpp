// Through a real sound server: what the null sink's monitor hears is the file,
// pause silences it, resume continues, and a lost server fails the device cleanly.
#include <chrono>
#include <thread>

#include "mci_test_util.h"
#include "test_support/fixtures.h"
#include "test_support/pulse_server.h"
#include "test_support/recording.h"

namespace {

using namespace mci;
using namespace std::chrono_literals;
using mci_test::Ask;
using mci_test::AskNumber;
using mci_test::Send;
using test_support::Fixture;
using test_support::FixturePath;

constexpr double kToneDb = -9.0;  // a sine at half scale: RMS of 0.354 is -9 dBFS

class AudioTest : public mci_test::MciTest {
 protected:
  void SetUp() override {
    MciTest::SetUp();
    ASSERT_TRUE(server_.running());
    setenv("ZORVAK_AUDIO_SINK", server_.GstSinkDescription().c_str(), 1);
  }
  test_support::PulseServer server_;
};

TEST_F(AudioTest, HearsTheToneAndPauseSilencesIt) {
  const std::string wav_path = test_support::FixtureDir() + "/heard.wav";
  ASSERT_EQ(Open("MPEGvideo", FixturePath(Fixture::kToneCbr).c_str(), "t"), kSuccess);
  test_support::MonitorRecorder recorder(server_, wav_path);
  std::this_thread::sleep_for(300ms);  // recorder connected; silence before play
  ASSERT_EQ(Send("play t"), kSuccess);
  std::this_thread::sleep_for(1500ms);
  ASSERT_EQ(Send("pause t"), kSuccess);
  const double paused_ms = AskNumber("status t position");
  std::this_thread::sleep_for(1000ms);
  ASSERT_EQ(Send("resume t"), kSuccess);
  const auto deadline = std::chrono::steady_clock::now() + 8s;
  while (Ask("status t mode") == "playing" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(Ask("status t mode"), "stopped");
  std::this_thread::sleep_for(300ms);
  recorder.Stop();

  const test_support::Wav heard = test_support::ReadWav(wav_path);
  ASSERT_GT(heard.DurationMs(), 4000);
  // All four seconds of the tone were heard once: none lost at the pause, none doubled.
  EXPECT_NEAR(static_cast<double>(test_support::NonSilentMs(heard)), 4000, 150);
  EXPECT_NEAR(paused_ms, 1500, 300);
  // The loud windows hold the tone's level; a gap of about a second lies between them.
  const std::vector<double> levels = test_support::RmsPerWindowDb(heard, 50);
  int loud = 0;
  int longest_gap_windows = 0;
  int gap = 0;
  bool started = false;
  for (double db : levels) {
    if (db > -50) {
      EXPECT_NEAR(db, kToneDb, 1.5);
      if (started) longest_gap_windows = std::max(longest_gap_windows, gap);
      started = true;
      gap = 0;
      ++loud;
    } else if (started) {
      ++gap;
    }
  }
  EXPECT_GT(loud, 60);
  EXPECT_NEAR(static_cast<double>(longest_gap_windows * 50), 1000, 250);
}

TEST_F(AudioTest, ALostServerStopsTheDeviceAndTheNextOpenWorks) {
  ASSERT_EQ(Open("MPEGvideo", FixturePath(Fixture::kToneCbr).c_str(), "t"), kSuccess);
  ASSERT_EQ(Send("play t"), kSuccess);
  std::this_thread::sleep_for(300ms);
  server_.Kill();
  const auto start = std::chrono::steady_clock::now();
  std::string mode = "playing";
  while (mode == "playing" && std::chrono::steady_clock::now() - start < 5s) {
    mode = Ask("status t mode");
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(mode, "stopped");
  EXPECT_EQ(Send("play t"), kErrDeviceFailed);
  EXPECT_EQ(Send("close t"), kSuccess);
  mci_test::UseFakeSink();
  EXPECT_EQ(Open("MPEGvideo", FixturePath(Fixture::kToneCbr).c_str(), "t"), kSuccess);
  EXPECT_EQ(Send("play t"), kSuccess);
}

}  // namespace
