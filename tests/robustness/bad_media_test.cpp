// Damaged and disguised MP3 files, each opened by a drop and played for a
// moment through the real program: every one plays or fails its open within
// a bound, ticks keep coming, nothing crashes or logs a critical, and a good
// file plays afterwards.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "driver.h"
#include "test_support/fixtures.h"
#include "test_support/process.h"

namespace robustness {
namespace {

using Bytes = std::string;
using test_support::Fixture;
using test_support::FixturePath;

// Far above the media layer's own few-second limit: only a hang fails it.
constexpr int64_t kBoundMs = 10000;

// A file that cannot be opened gives an empty string, not an error.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Read on first use and kept for the process; the helpers that damage it take their bytes by
// value, so this copy stays intact.
const Bytes& Good() {
  static const Bytes bytes = ReadAll(FixturePath(Fixture::kVbrXing));
  return bytes;
}

// The standard fixes the output of mt19937, so one seed gives the same bytes on every run and a
// failing case can be repeated.
Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xff);
  return out;
}

// Positions are drawn with replacement, and a bit drawn twice is restored, so `flips` is an upper
// limit on the bits changed. Bit 19, for example, is byte 2 with mask 1 << 3. The input must not
// be empty, or the upper end of the range would wrap.
Bytes FlipBits(Bytes b, int flips, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<size_t> at(0, b.size() * 8 - 1);
  for (int i = 0; i < flips; ++i) {
    const size_t bit = at(gen);
    b[bit / 8] = static_cast<char>(b[bit / 8] ^ (1 << (bit % 8)));
  }
  return b;
}

// Rewrites every frame header found by its sync word.
Bytes EveryHeader(Bytes b, const std::function<void(unsigned char* header)>& edit) {
  // Adding to i instead of subtracting from the size keeps inputs under four bytes from wrapping,
  // and leaves a full four-byte header for `edit`. The scan moves byte by byte, so audio data that
  // happens to look like a sync word is edited too.
  for (size_t i = 0; i + 3 < b.size(); ++i) {
    auto* p = reinterpret_cast<unsigned char*>(&b[i]);
    // A sync word is eleven set bits: all of the first byte and the top three of the second.
    if (p[0] == 0xFF && (p[1] & 0xE0) == 0xE0) edit(p);
  }
  return b;
}

// An ID3v2.4 tag header announcing `size` bytes of tag (syncsafe, at most 256 MB).
Bytes Id3Header(uint32_t size) {
  Bytes h = "ID3";
  // Version, revision and flags are added one char at a time, because a string literal would end
  // at its first zero byte.
  h += '\x04';
  h += '\x00';
  h += '\x00';
  // Each byte carries seven bits, highest group first. 50 << 20 is 25 * 2^21, so it is written as
  // 25, 0, 0, 0.
  for (int shift : {21, 14, 7, 0}) h += static_cast<char>((size >> shift) & 0x7F);
  return h;
}

Bytes Id3TextFrame(const std::string& id, const std::string& text) {
  // The size covers the encoding byte and the text but not the ten-byte frame header: "title" is
  // stored as 6.
  const auto size = static_cast<uint32_t>(text.size() + 1);
  Bytes f = id;
  for (int shift : {21, 14, 7, 0}) f += static_cast<char>((size >> shift) & 0x7F);
  f += '\x00';
  f += '\x00';
  f += '\x03';  // UTF-8
  return f + text;
}

// Appends the low byte first: 44100 is 0xAC44, so four bytes come out as 44 AC 00 00. `n` may be
// at most 4, the width of `v`.
void Le(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff);
}

Bytes WavAround(const Bytes& data, uint16_t format_tag) {
  Bytes b = "RIFF";
  // The RIFF size leaves out its own first eight bytes: 4 for "WAVE", 24 for the format chunk and
  // 8 for the data chunk's header make 36. The other fields describe 16-bit stereo whatever the
  // format tag says.
  Le(b, static_cast<uint32_t>(36 + data.size()), 4);
  b += "WAVEfmt ";
  Le(b, 16, 4);
  Le(b, format_tag, 2);
  Le(b, 2, 2);         // channels
  Le(b, 44100, 4);     // rate
  Le(b, 44100 * 4, 4); // bytes per second
  Le(b, 4, 2);         // block align
  Le(b, 16, 2);        // bits
  b += "data";
  Le(b, static_cast<uint32_t>(data.size()), 4);
  return b + data;
}

// The same tone at another sample rate, so the stream's format changes midway.
Bytes OtherRate() {
  const std::string mp3 = test_support::FixtureDir() + "/other_rate.mp3";
  const int status = test_support::RunProgram({"lame", "--quiet", "--resample", "22.05", "-b", "64",
                                               FixturePath(Fixture::kWav), mp3});
  return status == 0 ? ReadAll(mp3) : Bytes();
}

// kEither is for damage where both a refusal and playback are acceptable; the test then only
// demands that the two observed states fit together.
enum class Expect { kPlays, kFailsToOpen, kEither };

// The name is also the file's name and the test's suffix, so it has to be unique and made of
// letters, digits or underscores.
struct Case {
  const char* name;
  Expect expect;
  // Writes the file at `path`; a plain byte string covers most cases.
  std::function<void(const std::string& path)> make;
};

// The bytes are built when the case runs, not when the table is initialised, so no fixture is read
// before main.
std::function<void(const std::string&)> Writes(std::function<Bytes()> bytes) {
  return [bytes](const std::string& path) { std::ofstream(path, std::ios::binary) << bytes(); };
}

// Sparse: `head`, then a hole of `hole` zero bytes, then `tail`.
std::function<void(const std::string&)> WritesSparse(std::function<Bytes()> head, off_t hole,
                                                     std::function<Bytes()> tail) {
  // Captured by value, since the returned function outlives this call's parameters.
  return [=](const std::string& path) {
    {
      // The temporary stream is closed at the end of the statement, so the lseek below sees the
      // whole head.
      std::ofstream(path, std::ios::binary) << head();
    }
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const off_t end = lseek(fd, 0, SEEK_END);
    const Bytes t = tail();
    // Writing past the end extends the file, and the gap reads back as zeros without being written
    // out.
    ASSERT_EQ(pwrite(fd, t.data(), t.size(), end + hole), static_cast<ssize_t>(t.size()));
    // An empty write does not extend a file, so with no tail the length is set directly. OnlyZeros
    // relies on this.
    if (t.empty()) {
      ASSERT_EQ(ftruncate(fd, end + hole), 0);
    }
    close(fd);
  };
}

// A length beyond the end gives the whole file.
Bytes Head(size_t n) { return Good().substr(0, n); }

// The header cases change bit fields: 0xF0 in the third byte gives bitrate index 15, 0x0C gives
// sample rate index 3, and clearing 0x06 in the second gives layer 0. None of these is a valid
// value in an MPEG audio header.
const Case kCases[] = {
    {"ZeroBytes", Expect::kFailsToOpen, Writes([] { return Bytes(); })},
    {"OneByte", Expect::kFailsToOpen, Writes([] { return Head(1); })},
    {"OneFrameHeader", Expect::kFailsToOpen, Writes([] { return Head(4); })},
    {"CutInsideTheFirstFrame", Expect::kEither, Writes([] { return Head(200); })},
    {"CutAfterAFewFrames", Expect::kEither, Writes([] { return Head(3000); })},
    {"CutInsideAFrameAtAThird", Expect::kPlays, Writes([] { return Head(Good().size() / 3 + 7); })},
    {"LastByteMissing", Expect::kPlays, Writes([] { return Head(Good().size() - 1); })},
    {"OneBitFlipped", Expect::kEither, Writes([] { return FlipBits(Good(), 1, 1); })},
    {"TenBitsFlipped", Expect::kEither, Writes([] { return FlipBits(Good(), 10, 2); })},
    {"HundredBitsFlipped", Expect::kEither, Writes([] { return FlipBits(Good(), 100, 3); })},
    {"ThousandBitsFlipped", Expect::kEither, Writes([] { return FlipBits(Good(), 1000, 4); })},
    {"TenThousandBitsFlipped", Expect::kEither, Writes([] { return FlipBits(Good(), 10000, 5); })},
    {"FirstFrameHeaderFlipped", Expect::kEither, Writes([] {
       Bytes b = Good();
       for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>(~b[static_cast<size_t>(i)]);
       return b;
     })},
    {"ForbiddenBitrateInEveryHeader", Expect::kFailsToOpen,
     Writes([] { return EveryHeader(Good(), [](unsigned char* h) { h[2] = static_cast<unsigned char>(h[2] | 0xF0); }); })},
    {"ReservedSampleRateInEveryHeader", Expect::kFailsToOpen,
     Writes([] { return EveryHeader(Good(), [](unsigned char* h) { h[2] = static_cast<unsigned char>(h[2] | 0x0C); }); })},
    {"ReservedLayerInEveryHeader", Expect::kFailsToOpen,
     Writes([] { return EveryHeader(Good(), [](unsigned char* h) { h[1] = static_cast<unsigned char>(h[1] & ~0x06); }); })},
    {"SampleRateChangesMidway", Expect::kPlays, Writes([] { return Head(Good().size() / 2) + OtherRate(); })},
    {"HugeId3PaddingBeforeTheAudio", Expect::kPlays,
     WritesSparse([] { return Id3Header(50u << 20); }, off_t{50} << 20, [] { return Good(); })},
    {"Id3TagLongerThanTheFile", Expect::kEither, Writes([] { return Id3Header(200u << 20) + Good(); })},
    {"OnlyAnId3Tag", Expect::kFailsToOpen, Writes([] {
       // The frames take 16 and 17 bytes and the padding 4000, so the tag announces 4033 bytes and
       // the file ends exactly where the tag does.
       const Bytes frames = Id3TextFrame("TIT2", "title") + Id3TextFrame("TPE1", "artist") + Bytes(4000, '\0');
       return Id3Header(static_cast<uint32_t>(frames.size())) + frames;
     })},
    {"Id3TagThenGarbage", Expect::kFailsToOpen,
     Writes([] { return Id3Header(100) + Bytes(100, '\0') + Random(256 * 1024, 6); })},
    {"PcmWavHeaderOnMp3Data", Expect::kEither, Writes([] { return WavAround(Good(), 1); })},
    {"Mp3WavHeaderOnMp3Data", Expect::kEither, Writes([] { return WavAround(Good(), 0x55); })},
    {"GarbageBeforeTheAudio", Expect::kEither, Writes([] { return Random(64 * 1024, 7) + Good(); })},
    {"GarbageAfterTheAudio", Expect::kPlays, Writes([] { return Good() + Random(1 << 20, 8); })},
    {"SyncWordsOverGarbage", Expect::kEither, Writes([] {
       Bytes b = Random(256 * 1024, 9);
       // The header written here means 128 kbit/s at 44.1 kHz without padding, and 144 * 128000 /
       // 44100 gives frames of 417 bytes. A parser stepping from frame to frame thus keeps finding
       // a header, with only noise between them.
       for (size_t i = 0; i + 4 < b.size(); i += 417) b.replace(i, 4, "\xFF\xFB\x90\x64");
       return b;
     })},
    {"OnlyZeros", Expect::kFailsToOpen, WritesSparse([] { return Bytes(); }, 1 << 20, [] { return Bytes(); })},
};

// GoogleTest finds this by its argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BadMedia : public ::testing::TestWithParam<Case> {};

// One program instance goes through the damaged file and then the good one, so anything the first
// leaves behind can upset the second. Times are bounded for the open and the clicks, while the
// states are read from the window's own state box.
TEST_P(BadMedia, PlaysOrFailsItsOpenInBoundAndTheProgramGoesOn) {
  const Case& c = GetParam();
  const std::string path = test_support::FixtureDir() + "/" + c.name + ".mp3";
  c.make(path);
  // An ASSERT inside `make` returns only from that function, so the test has to stop itself.
  if (HasFatalFailure()) return;
  Driver program;
  ASSERT_TRUE(program.started());
  // The counter runs for the whole process, so only the difference belongs to this case.
  const int64_t criticals_before = Criticals();

  const int64_t open_ms = program.Drop(path);
  // A refused drop reports -1, which would pass the upper bound below, so it is ruled out first.
  ASSERT_GE(open_ms, 0) << "the drop was refused";
  EXPECT_LT(open_ms, kBoundMs);
  const std::string opened = program.StateAtNextTick();

  EXPECT_LT(program.Click(kPlayButton), kBoundMs);
  const int64_t ticks_before = program.ticks();
  Driver::Pump(500);
  const std::string played = program.State();
  EXPECT_LT(program.Click(kPauseButton), kBoundMs);
  Driver::Pump(100);
  EXPECT_LT(program.Click(kPauseButton), kBoundMs);
  Driver::Pump(100);
  EXPECT_LT(program.Click(kStopButton), kBoundMs);
  Driver::Pump(100);
  // Ten are due at 100 ms; a stalled loop would show none.
  EXPECT_GE(program.ticks() - ticks_before, 3);
  std::printf("%s: open %lld ms, after open %s, while playing %s\n", c.name, static_cast<long long>(open_ms),
              opened.c_str(), played.c_str());

  // A failed open must stay visible: the state is unknown right after the drop and still unknown
  // after the play click.
  switch (c.expect) {
    case Expect::kPlays:
      EXPECT_EQ(opened, kStopped);
      EXPECT_EQ(played, kPlaying);
      break;
    case Expect::kFailsToOpen:
      EXPECT_EQ(opened, kUnknown);
      EXPECT_EQ(played, kUnknown);
      break;
    case Expect::kEither:
      // Opened and playing (or already at its end), or refused at the open.
      EXPECT_TRUE((opened == kStopped && (played == kPlaying || played == kStopped)) ||
                  (opened == kUnknown && played == kUnknown))
          << "after open " << opened << ", while playing " << played;
      break;
  }
  EXPECT_EQ(Criticals(), criticals_before);

  // The same window then plays a good file.
  ASSERT_GE(program.Drop(FixturePath(Fixture::kToneCbr)), 0);
  program.Click(kPlayButton);
  // Waiting for a fresh tick keeps text left over from the damaged file from being taken for the
  // new state.
  EXPECT_EQ(program.StateAtNextTick(), kPlaying);
  program.Click(kStopButton);
}

INSTANTIATE_TEST_SUITE_P(Files, BadMedia, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace robustness
