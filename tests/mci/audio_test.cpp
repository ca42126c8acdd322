// Through a real sound server: what the null sink's monitor hears is the file,
// pause silences it, resume continues, sound follows play however long the
// device stood still, and a lost server fails the device cleanly.
#include <chrono>
#include <filesystem>
#include <fstream>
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

// Two loud spans with the pause's silence between them: the first as long as
// the position reported at the pause, the second the rest of the file, both at
// the tone's level. A stalled clock or a dropout splits or shortens a span.
TEST_F(AudioTest, HearsTheToneAndPauseSilencesIt) {
  using Clock = std::chrono::steady_clock;
  const std::string wav_path = test_support::FixtureDir() + "/heard.wav";
  const double file_ms = static_cast<double>(test_support::FixtureSourceMs(Fixture::kToneCbr));
  ASSERT_EQ(Open("MPEGvideo", FixturePath(Fixture::kToneCbr).c_str(), "t"), kSuccess);
  test_support::MonitorRecorder recorder(server_, wav_path);
  std::this_thread::sleep_for(300ms);  // recorder connected; silence before play
  ASSERT_EQ(Send("play t"), kSuccess);
  const auto played = Clock::now();
  std::this_thread::sleep_for(1500ms);
  const auto pausing = Clock::now();
  ASSERT_EQ(Send("pause t"), kSuccess);
  const double paused_ms = AskNumber("status t position");
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(AskNumber("status t position"), paused_ms);
  const auto resuming = Clock::now();
  ASSERT_EQ(Send("resume t"), kSuccess);
  const auto deadline = Clock::now() + 8s;
  while (Ask("status t mode") == "playing" && Clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(Ask("status t mode"), "stopped");
  std::this_thread::sleep_for(300ms);
  recorder.Stop();

  auto ms = [](Clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  // Whatever the start-up delay of the output, the position never runs ahead
  // of the time spent playing, nor far behind it.
  EXPECT_LE(paused_ms, ms(pausing - played) + 100);
  EXPECT_GE(paused_ms, ms(pausing - played) - 500);

  const test_support::Wav heard = test_support::ReadWav(wav_path);
  const std::vector<test_support::LoudSpan> spans = test_support::LoudSpans(heard);
  std::string layout;
  for (const auto& span : spans) {
    layout += " [" + std::to_string(span.start_ms) + " +" + std::to_string(span.length_ms) + "]";
  }
  ASSERT_EQ(spans.size(), 2u) << "loud spans:" << layout;
  // Heard up to the pause what the position said, and after it the rest: none lost, none doubled.
  EXPECT_NEAR(static_cast<double>(spans[0].length_ms), paused_ms, 100) << layout;
  EXPECT_NEAR(static_cast<double>(spans[1].length_ms), file_ms - paused_ms, 100) << layout;
  const double gap_ms = static_cast<double>(spans[1].start_ms - spans[0].start_ms - spans[0].length_ms);
  EXPECT_NEAR(gap_ms, ms(resuming - pausing), 250) << layout;
  for (const auto& span : spans) {
    ASSERT_FALSE(span.inner_db.empty());
    for (double db : span.inner_db) EXPECT_NEAR(db, kToneDb, 1.5) << layout;
  }
}

// However long the device stood still before, sound follows the command that
// starts it. A sink that schedules the first sample by the time it was
// prerolled or paused plays silence for as long as the wait lasted.
TEST_F(AudioTest, SoundFollowsPlayWhateverTheWaitBefore) {
  using Clock = std::chrono::steady_clock;
  struct Case {
    const char* name;
    const char* before;  // after playing a while; none: straight after the open
    const char* start;
  };
  const Case cases[] = {
      {"play after the open", nullptr, "play t"},
      {"resume after pause", "pause t", "resume t"},
      {"play after stop", "stop t", "play t"},
      {"play after a seek", "seek t to start", "play t"},
  };
  constexpr auto kWait = 2s;
  constexpr int64_t kBoundMs = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string wav_path = test_support::FixtureDir() + "/started.wav";
    ASSERT_EQ(Open("MPEGvideo", FixturePath(Fixture::kToneCbr).c_str(), "t"), kSuccess);
    const auto recording = Clock::now();
    test_support::MonitorRecorder recorder(server_, wav_path);
    if (c.before != nullptr) {
      std::this_thread::sleep_for(200ms);
      ASSERT_EQ(Send("play t"), kSuccess);
      std::this_thread::sleep_for(600ms);
      ASSERT_EQ(Send(c.before), kSuccess);
    }
    std::this_thread::sleep_for(kWait);
    ASSERT_EQ(Send(c.start), kSuccess);
    const auto started = Clock::now();
    // Long enough to hear a start as late as the wait, so that a failure shows how late.
    std::this_thread::sleep_for(kWait + 500ms);
    recorder.Stop();
    ASSERT_EQ(Send("close t"), kSuccess);

    const test_support::Wav heard = test_support::ReadWav(wav_path);
    const std::vector<test_support::LoudSpan> spans = test_support::LoudSpans(heard);
    std::string layout;
    for (const auto& span : spans) {
      layout += " [" + std::to_string(span.start_ms) + " +" + std::to_string(span.length_ms) + "]";
    }
    // The recorder starts a little after it is made, which only makes sound look earlier.
    const int64_t started_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(started - recording).count();
    ASSERT_EQ(spans.size(), c.before != nullptr ? 2u : 1u) << "loud spans:" << layout;
    EXPECT_LE(spans.back().start_ms, started_ms + kBoundMs)
        << "started at " << started_ms << ", loud spans:" << layout;
  }
}

// It says so once on standard error, naming the file and the sound output.
// MPEG audio goes through a fixed tag reader, parser and decoder rather than
// decodebin; the tags at either end are read past, never heard, and the
// decoder's gathered output reaches the end of the file.
TEST_F(AudioTest, TaggedMp3SoundsWholeAndOnlyItsAudio) {
  std::ifstream in(FixturePath(Fixture::kToneCbr), std::ios::binary);
  const std::string audio((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string title = "TIT2" + std::string("\0\0\0\x06\0\0", 6) + std::string("\0title", 6);
  std::string start_tag = "ID3" + std::string("\x03\0\0\0\0\0\0", 7);  // version 2.3, sync-safe size
  start_tag[9] = static_cast<char>(title.size());
  std::string end_tag = "TAG" + std::string(125, '\0');
  end_tag.replace(3, 5, "title");
  const std::string path = test_support::FixtureDir() + "/tagged.mp3";
  std::ofstream(path, std::ios::binary) << start_tag << title << audio << end_tag;

  const std::string wav_path = test_support::FixtureDir() + "/tagged.wav";
  const double file_ms = static_cast<double>(test_support::FixtureSourceMs(Fixture::kToneCbr));
  ASSERT_EQ(Open("MPEGvideo", path.c_str(), "t"), kSuccess);
  EXPECT_EQ(Ask("status t length"), std::to_string(test_support::FixtureSourceMs(Fixture::kToneCbr)));
  test_support::MonitorRecorder recorder(server_, wav_path);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(Send("play t"), kSuccess);
  const auto deadline = std::chrono::steady_clock::now() + 8s;
  while (Ask("status t mode") == "playing" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(Ask("status t mode"), "stopped");
  std::this_thread::sleep_for(300ms);
  recorder.Stop();
  const std::vector<test_support::LoudSpan> spans = test_support::LoudSpans(test_support::ReadWav(wav_path));
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_NEAR(static_cast<double>(spans[0].length_ms), file_ms, 100);
  for (double db : spans[0].inner_db) EXPECT_NEAR(db, kToneDb, 1.5);
}

TEST_F(AudioTest, ALostServerStopsTheDeviceAndTheNextOpenWorks) {
  const std::string& file = FixturePath(Fixture::kToneCbr);
  ASSERT_EQ(Open("MPEGvideo", file.c_str(), "t"), kSuccess);
  ASSERT_EQ(Send("play t"), kSuccess);
  std::this_thread::sleep_for(300ms);
  mci_test::StderrCapture err;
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
  const std::vector<std::string> lines = err.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("zorvak: cannot play \"" + file + "\": the sound output failed: ", 0), 0u) << lines[0];
  mci_test::UseFakeSink();
  EXPECT_EQ(Open("MPEGvideo", FixturePath(Fixture::kToneCbr).c_str(), "t"), kSuccess);
  EXPECT_EQ(Send("play t"), kSuccess);
}

// A file cut to nothing while it plays: what was read before the cut plays
// out, and the device stops where the sound ended, not at the length. Stop
// (stop, then seek to start) rewinds as for any stop.
TEST_F(AudioTest, AFileCutShortEndsWhereTheSoundEnded) {
  using Clock = std::chrono::steady_clock;
  const std::string path = test_support::FixtureDir() + "/cut.mp3";
  const std::string wav_path = test_support::FixtureDir() + "/cut.wav";
  std::filesystem::copy_file(FixturePath(Fixture::k205960ms), path,
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(Open("MPEGvideo", path.c_str(), "t"), kSuccess);
  const double length_ms = AskNumber("status t length");
  test_support::MonitorRecorder recorder(server_, wav_path);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(Send("play t"), kSuccess);
  std::this_thread::sleep_for(1000ms);
  std::filesystem::resize_file(path, 0);
  const auto deadline = Clock::now() + 15s;
  while (Ask("status t mode") == "playing" && Clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(Ask("status t mode"), "stopped");
  const double ended_ms = AskNumber("status t position");
  std::this_thread::sleep_for(300ms);
  recorder.Stop();

  const std::vector<test_support::LoudSpan> spans = test_support::LoudSpans(test_support::ReadWav(wav_path));
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_LT(ended_ms, length_ms - 60000);
  EXPECT_NEAR(ended_ms, static_cast<double>(spans[0].length_ms), 150);
  // The player's Stop.
  ASSERT_EQ(Send("stop t"), kSuccess);
  ASSERT_EQ(Send("seek t to start"), kSuccess);
  EXPECT_EQ(Ask("status t mode"), "stopped");
  EXPECT_EQ(AskNumber("status t position"), 0);
  // Play from there: nothing is left to hear, and it ends where it began.
  ASSERT_EQ(Send("play t"), kSuccess);
  const auto replay_deadline = Clock::now() + 5s;
  while (Ask("status t mode") == "playing" && Clock::now() < replay_deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(Ask("status t mode"), "stopped");
  EXPECT_EQ(AskNumber("status t position"), 0);
}

// A file removed while it plays is still open: it plays to its end.
TEST_F(AudioTest, AFileRemovedWhileItPlaysPlaysToTheEnd) {
  const std::string path = test_support::FixtureDir() + "/removed.mp3";
  std::filesystem::copy_file(FixturePath(Fixture::kToneCbr), path,
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(Open("MPEGvideo", path.c_str(), "t"), kSuccess);
  const double length_ms = AskNumber("status t length");
  ASSERT_EQ(Send("play t"), kSuccess);
  std::this_thread::sleep_for(500ms);
  std::filesystem::remove(path);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (Ask("status t mode") == "playing" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(Ask("status t mode"), "stopped");
  EXPECT_EQ(AskNumber("status t position"), length_ms);
}

// With no sound server and no sound card the automatic output's stand-in
// would play into nothing: the open fails and says why. A sink the user names
// is still taken, and once a server answers the next open plays.
TEST_F(AudioTest, NoSoundOutputFailsTheOpenUntilAServerAnswers) {
  const std::string dir = test_support::FixtureDir();
  const std::string& file = FixturePath(Fixture::kToneCbr);
  // No "default" sound card, whatever cards this machine has; no sound server;
  // and no sound daemon started on demand.
  const std::string no_cards = dir + "/no-cards.conf";
  std::ofstream(no_cards) << "# nothing\n";
  setenv("ALSA_CONFIG_PATH", no_cards.c_str(), 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  setenv("PULSE_SERVER", ("unix:" + dir + "/no-server/native").c_str(), 1);
  unsetenv("ZORVAK_AUDIO_SINK");
  {
    mci_test::StderrCapture err;
    EXPECT_EQ(Open("MPEGvideo", file.c_str(), "t"), kErrNoOutput);
    const std::vector<std::string> lines = err.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("zorvak: cannot open \"" + file + "\": no sound output", 0), 0u) << lines[0];
  }
  EXPECT_EQ(Send("status t mode"), kErrNoSuchDevice);

  setenv("ZORVAK_AUDIO_SINK", "fakesink sync=true", 1);
  ASSERT_EQ(Open("MPEGvideo", file.c_str(), "t"), kSuccess);
  EXPECT_EQ(Send("close t"), kSuccess);

  unsetenv("ZORVAK_AUDIO_SINK");
  setenv("PULSE_SERVER", server_.address().c_str(), 1);
  const std::string wav_path = dir + "/back.wav";
  test_support::MonitorRecorder recorder(server_, wav_path);
  ASSERT_EQ(Open("MPEGvideo", file.c_str(), "t"), kSuccess);
  ASSERT_EQ(Send("play t"), kSuccess);
  std::this_thread::sleep_for(1500ms);
  recorder.Stop();
  unsetenv("PULSE_SERVER");
  EXPECT_GT(test_support::NonSilentMs(test_support::ReadWav(wav_path)), 800);
}

}  // namespace
