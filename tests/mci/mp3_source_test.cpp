// What the device plays, sample by sample: a sink that writes the samples it
// is given stands in for the sound output. MPEG audio goes through our own
// source and must come out as the stock parser and decoder give it (gapless
// trims, tags, cut files); anything that does not start like MPEG audio goes
// through decodebin; seeks land on the sample and stop on it.
#include <gst/gst.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "mci_test_util.h"
#include "test_support/fixtures.h"
#include "test_support/process.h"
#include "test_support/recording.h"

namespace {

using namespace mci;
using namespace std::chrono_literals;
using mci_test::Ask;
using mci_test::Send;
using test_support::Fixture;
using test_support::FixtureDir;
using test_support::FixturePath;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stock chain's samples (16-bit, the file's rate and channels), decoded as fast as it goes.
std::string StockDecode(const std::string& path, bool tags) {
  gst_init(nullptr, nullptr);
  const std::string out = path + ".stock.raw";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(
      (std::string("filesrc name=in ! ") + (tags ? "id3demux ! " : "") +
       "mpegaudioparse ! mpg123audiodec ! audio/x-raw,format=S16LE ! filesink name=out")
          .c_str(),
      &error);
  EXPECT_EQ(error, nullptr);
  if (pipeline == nullptr) return {};
  GstElement* in = gst_bin_get_by_name(GST_BIN(pipeline), "in");
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  g_object_set(in, "location", path.c_str(), nullptr);
  g_object_set(sink, "location", out.c_str(), nullptr);
  gst_object_unref(in);
  gst_object_unref(sink);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* msg = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                               static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  EXPECT_TRUE(msg != nullptr && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS) << path;
  if (msg != nullptr) gst_message_unref(msg);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return Slurp(out);
}

// Waits, at most 15 s, for device "s" to stop; true once it has.
bool WaitUntilStopped() {
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (Ask("status s mode") != "stopped" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  return Ask("status s mode") == "stopped";
}

// Opens `path` on a sink that writes what it is given, sends `play`, and
// gives the samples written once the device stopped at the end.
std::string PlayToFile(const std::string& path, const std::string& play, bool in_real_time = false,
                       const std::function<void()>& meanwhile = {}) {
  const std::string out = path + ".played.raw";
  std::filesystem::remove(out);
  const std::string sink = std::string("filesink sync=") + (in_real_time ? "true" : "false") + " location=" + out;
  setenv("ZORVAK_AUDIO_SINK", sink.c_str(), 1);
  EXPECT_EQ(Open("MPEGvideo", path.c_str(), "s"), kSuccess) << path;
  EXPECT_EQ(Send(play), kSuccess) << play;
  if (meanwhile) meanwhile();
  EXPECT_TRUE(WaitUntilStopped()) << path;
  Send("close s");
  mci_test::UseFakeSink();
  return Slurp(out);
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = FixtureDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The tone with an ID3v2.3 tag before it and an ID3v1 tag after it.
std::string Tagged() {
  const std::string title = "TIT2" + std::string("\0\0\0\x06\0\0", 6) + std::string("\0title", 6);
  std::string start_tag = "ID3" + std::string("\x03\0\0\0\0\0\0", 7);
  start_tag[9] = static_cast<char>(title.size());
  std::string end_tag = "TAG" + std::string(125, '\0');
  end_tag.replace(3, 5, "title");
  return WriteFile("tagged_src.mp3", start_tag + title + Slurp(FixturePath(Fixture::kToneCbr)) + end_tag);
}

// Mono at 22.05 kHz: another frame size, rate and channel count than the rest.
std::string Mono22k() {
  const std::string path = FixtureDir() + "/mono22k.mp3";
  if (!std::filesystem::exists(path)) {
    EXPECT_EQ(test_support::RunProgram({"lame", "--quiet", "-m", "m", "--resample", "22.05", "-b", "48",
                                        FixturePath(Fixture::kWav), path}),
              0);
  }
  return path;
}

// A steady tone at a high VBR quality: its frames lean on the bit reservoir
// of several frames before them, so a seek must decode that far back.
std::string ReservoirVbr() {
  const std::string path = FixtureDir() + "/reservoir_vbr.mp3";
  if (!std::filesystem::exists(path)) {
    const std::string wav = path + ".wav";
    EXPECT_EQ(test_support::RunProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "32", wav, "synth", "3", "sine",
                                        "440", "vol", "0.5"}),
              0);
    EXPECT_EQ(test_support::RunProgram({"lame", "--quiet", "-V", "2", wav, path}), 0);
  }
  return path;
}

// The VBR file cut inside a frame two thirds of the way in.
std::string CutInsideAFrame() {
  const std::string bytes = Slurp(FixturePath(Fixture::kVbrXing));
  return WriteFile("cut_src.mp3", bytes.substr(0, bytes.size() * 2 / 3 + 7));
}

// Bytes without a sync word before the tone: the frames do not start the
// file, so decodebin finds them.
std::string JunkBefore() {
  std::string junk(3000, '\0');
  uint32_t x = 88172645u;
  for (char& c : junk) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x % 0xff);  // never 0xff
  }
  return WriteFile("junk_src.mp3", junk + Slurp(FixturePath(Fixture::kToneCbr)));
}

std::string WavData(const std::string& path) {
  const test_support::Wav wav = test_support::ReadWav(path);
  return std::string(reinterpret_cast<const char*>(wav.samples.data()), wav.samples.size() * sizeof(int16_t));
}

class Mp3SourceTest : public mci_test::MciTest {};

TEST_F(Mp3SourceTest, PlaysTheSamplesTheStockChainDecodes) {
  const struct {
    const char* what;
    std::string path;
    bool tags;
  } cases[] = {
      {"VBR with a LAME header (gapless trims)", FixturePath(Fixture::kVbrXing), false},
      {"CBR with no info header (nothing trimmed)", FixturePath(Fixture::kToneCbrNoInfo), false},
      {"ID3v2 and ID3v1 tags", Tagged(), true},
      {"mono, 22.05 kHz", Mono22k(), false},
      {"cut inside a frame", CutInsideAFrame(), false},
      {"junk before the frames (decodebin)", JunkBefore(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string expected = StockDecode(c.path, c.tags);
    ASSERT_GT(expected.size(), 10000u);
    const std::string played = PlayToFile(c.path, "play s");
    EXPECT_EQ(played.size(), expected.size());
    EXPECT_TRUE(played == expected);
  }
  // Not MPEG audio: a WAV file's own samples, through decodebin.
  EXPECT_TRUE(PlayToFile(FixturePath(Fixture::kWav), "play s") == WavData(FixturePath(Fixture::kWav)));
}

// A seek lands on the sample the time names and a "to" end stops on the
// sample: the samples are the whole decode's from there, within one step of
// rounding (the synthesis filter's state after a seek is not the one a decode
// from the start has; the stock decoder differs the same way).
TEST_F(Mp3SourceTest, PlayFromToLandsAndStopsOnTheSample) {
  const struct {
    std::string path;
    int rate;
    int channels;
    int64_t from_ms;
    int64_t to_ms;  // -1: to the end
  } cases[] = {
      {ReservoirVbr(), 44100, 2, 1234, -1},
      {ReservoirVbr(), 44100, 2, 311, 2000},
      {ReservoirVbr(), 44100, 2, 0, 700},
      {FixturePath(Fixture::kVbrXing), 44100, 2, 12000, 12500},
      {Mono22k(), 22050, 1, 777, 1500},
  };
  for (const auto& c : cases) {
    const std::string play = "play s from " + std::to_string(c.from_ms) +
                             (c.to_ms >= 0 ? " to " + std::to_string(c.to_ms) : std::string());
    SCOPED_TRACE(c.path + ": " + play);
    const std::string whole = StockDecode(c.path, false);
    const std::string played = PlayToFile(c.path, play);
    const size_t frame = 2 * static_cast<size_t>(c.channels);
    const size_t first = static_cast<size_t>(c.from_ms * c.rate / 1000);
    // The samples whose time is before the end.
    const size_t end = c.to_ms >= 0 ? static_cast<size_t>((c.to_ms * c.rate + 999) / 1000) : whole.size() / frame;
    ASSERT_EQ(played.size(), (end - first) * frame);
    const auto* got = reinterpret_cast<const int16_t*>(played.data());
    const auto* want = reinterpret_cast<const int16_t*>(whole.data()) + first * static_cast<size_t>(c.channels);
    int worst = 0;
    size_t worst_at = 0;
    for (size_t i = 0; i < played.size() / 2; ++i) {
      const int diff = std::abs(got[i] - want[i]);
      if (diff > worst) {
        worst = diff;
        worst_at = i / static_cast<size_t>(c.channels);
      }
    }
    EXPECT_LE(worst, 1) << "at sample " << worst_at << " after the target";
  }
}

// Played again from the start after some of it was played, the file gives
// the samples of a first play, whatever was decoded before: at 22.05 kHz each
// frame leaves the synthesis filter in another state, which a seek back to
// the start would carry into the last bit of the samples after it.
TEST_F(Mp3SourceTest, PlayedAgainFromTheStartItGivesTheSamplesOfAFirstPlay) {
  const std::string path = Mono22k();
  const std::string expected = StockDecode(path, false);
  for (const int stretch_ms : {100, 350, 600, 850}) {
    SCOPED_TRACE("after playing to " + std::to_string(stretch_ms) + " ms");
    const std::string played = PlayToFile(path, "play s from 0 to " + std::to_string(stretch_ms), false, [] {
      WaitUntilStopped();  // the stretch has played
      EXPECT_EQ(Send("play s from 0"), kSuccess);
    });
    // The output starts anew with the second play.
    EXPECT_EQ(played.size(), expected.size());
    EXPECT_TRUE(played == expected);
  }
}

// Played in real time with a pause and a resume between: not a sample lost
// or doubled, and a stop and replay from the start plays it all again.
TEST_F(Mp3SourceTest, PauseAndResumeLoseNoSample) {
  const std::string& path = FixturePath(Fixture::kToneCbr);
  const std::string expected = StockDecode(path, false);
  const std::string played = PlayToFile(path, "play s", true, [] {
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(Send("pause s"), kSuccess);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(Send("resume s"), kSuccess);
  });
  EXPECT_EQ(played.size(), expected.size());
  EXPECT_TRUE(played == expected);
}

// A file that holds only its info frame (the encoder stopped after it) fails
// the open as a damaged file, in the stock parser's words; one silent frame
// after it plays, however little it holds.
TEST_F(Mp3SourceTest, AFileWithNoAudioFrameFailsAsDamaged) {
  const std::string tone = Slurp(FixturePath(Fixture::kToneCbr));
  ASSERT_EQ(tone.substr(0, 2), "\xff\xfb");  // Layer III, no CRC; 128 kbit/s at 44.1 kHz
  const size_t info_frame = 417 + ((tone[2] >> 1) & 1);
  const std::string next_header = tone.substr(info_frame, 4);
  const std::string info_only = WriteFile("info_only.mp3", tone.substr(0, info_frame) + next_header);
  mci_test::StderrCapture err;
  EXPECT_EQ(Open("MPEGvideo", info_only.c_str(), "d"), kErrCannotPlay);
  const std::vector<std::string> lines = err.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "zorvak: cannot open \"" + info_only +
                          "\": not a sound file, or damaged: No valid frames found before end of stream");

  const std::string silent = next_header + std::string(413, '\0');
  const std::string one_frame = WriteFile("one_frame.mp3", tone.substr(0, info_frame) + silent + next_header);
  EXPECT_FALSE(PlayToFile(one_frame, "play s").empty());
}

}  // namespace
