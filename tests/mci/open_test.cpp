// Opening: bad inputs fail with their own code in bounded time; any byte of a
// name is a path, never a URI.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "mci_test_util.h"
#include "test_support/fixtures.h"

namespace {

using namespace mci;
using mci_test::Ask;
using mci_test::MciTest;
using test_support::Fixture;
using test_support::FixtureDir;
using test_support::FixturePath;

// Generous: the device's own bound is a few seconds; CI load must not flake.
constexpr auto kOpenBound = std::chrono::seconds(10);

class OpenTest : public MciTest {};

TEST_F(OpenTest, BadInputsFailWithinTheBound) {
  const std::string dir = FixtureDir();
  const std::string fifo = dir + "/pipe.mp3";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* what;
    std::string path;
    ErrorCode expected;
  } cases[] = {
      {"missing", dir + "/missing.mp3", kErrFileNotFound},
      {"empty name", "", kErrFileNotFound},
      {"folder", dir, kErrNotAFile},
      {"empty file", FixturePath(Fixture::kEmpty), kErrCannotPlay},
      {"garbage", FixturePath(Fixture::kGarbage), kErrCannotPlay},
      {"truncated mp3", FixturePath(Fixture::kTruncatedMp3), kErrCannotPlay},
      {"named pipe", fifo, kErrNotAFile},
      {"device", "/dev/zero", kErrNotAFile},
      {"missing, CR LF in name", dir + "/a\r\nb.mp3", kErrFileNotFound},
      {"4000-byte name", dir + "/" + std::string(4000, 'n') + ".mp3", kErrFileNotFound},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Open("MPEGvideo", c.path.c_str(), "bad"), c.expected) << c.what;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, kOpenBound) << c.what;
    EXPECT_EQ(mci_test::Send("status bad mode"), kErrNoSuchDevice) << c.what;
  }
  EXPECT_EQ(Open("MPEGvideo", nullptr, "bad"), kErrFileNotFound);
  // Nothing is left wedged: a good file opens under the same alias.
  ASSERT_EQ(Open("MPEGvideo", FixturePath(Fixture::kToneCbr).c_str(), "bad"), kSuccess);
  EXPECT_EQ(Ask("status bad mode"), "stopped");
}

TEST_F(OpenTest, NamesAreLocalPathsWhateverTheirBytes) {
  const std::string dir = FixtureDir();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::filesystem::create_directories("http:/x");
  const char* names[] = {
      "http://x/y.mp3",          // relative path, not a URL
      "a#b.mp3", "100%.mp3", "sp ace%20.mp3",
      "cr\r\nlf.mp3",            // CR LF is an ordinary byte of a name
      "\xb2\xa5\xb7\xc5.mp3",    // GBK bytes, not valid UTF-8
      "Loud.MP3",
  };
  for (const char* name : names) {
    std::filesystem::copy_file(FixturePath(Fixture::kToneCbr), name,
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(Open("MPEGvideo", name, "n"), kSuccess) << name;
    EXPECT_NEAR(mci_test::AskNumber("status n length"), 4000, 26) << name;
    EXPECT_EQ(mci_test::Send("close n"), kSuccess);
  }
}

// The exact-length walk over a file's frames is bounded with the rest of the
// open: 3 GiB of the smallest MPEG frames (Layer I, 32 kbit/s, 48 kHz, mono,
// silent; 224 hours) take several seconds to walk, and the open answers within
// its own bound of a few seconds however large the file is.
TEST_F(OpenTest, AHugeFileOpensWithinTheBound) {
  const std::string path = FixtureDir() + "/huge.mp3";
  {
    std::string frame = {'\xff', '\xff', '\x14', '\xc0'};  // no CRC, 32 kbit/s, 48 kHz, mono
    frame.resize(32, '\0');                                 // nothing allocated: silence
    std::string block;
    for (int i = 0; i < (1 << 15); ++i) block += frame;  // 1 MiB
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 3072; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    ASSERT_TRUE(out.good());
  }
  constexpr auto kDeviceBound = std::chrono::seconds(3);
  constexpr auto kSlack = std::chrono::milliseconds(1500);
  const auto start = std::chrono::steady_clock::now();
  const ErrorCode opened = Open("MPEGvideo", path.c_str(), "huge");
  const auto took = std::chrono::steady_clock::now() - start;
  std::filesystem::remove(path);
  ASSERT_EQ(opened, kSuccess);
  EXPECT_LT(took, kDeviceBound + kSlack)
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  // The estimate from the file size stands in for the walk: 224 hours.
  EXPECT_NEAR(mci_test::AskNumber("status huge length") / 3600e3, 223.7, 1.0);
  EXPECT_EQ(mci_test::Send("play huge"), kSuccess);
  EXPECT_EQ(Ask("status huge mode"), "playing");
}

// A few MPEG-4 AAC frames (ADTS headers, silent payload): a format the engine
// recognises but has no decoder for here.
std::string AacWithoutDecoder() {
  const std::string path = FixtureDir() + "/no_decoder.aac";
  constexpr int kFrameBytes = 200;
  const char header[] = {'\xff', '\xf1', '\x50', '\x80', static_cast<char>(kFrameBytes >> 3),
                         static_cast<char>(((kFrameBytes & 7) << 5) | 0x1f), '\xfc'};
  std::string frame(header, sizeof header);
  frame.resize(kFrameBytes, '\0');
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < 200; ++i) out << frame;
  return path;
}

// A file nobody but its owner may read, in a folder anyone may enter, gone
// with this object. As root, the read is tried as "nobody", for root reads
// anything.
class UnreadableFile {
 public:
  UnreadableFile() {
    char pattern[] = "/tmp/zv-unreadable-XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    chmod(pattern, 0755);
    path_ = dir_ + "/locked.mp3";
    std::filesystem::copy_file(FixturePath(Fixture::kToneCbr), path_);
    chmod(path_.c_str(), 0);
  }
  ~UnreadableFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  UnreadableFile(const UnreadableFile&) = delete;
  UnreadableFile& operator=(const UnreadableFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

// Every failed open says on standard error, in one line, which file and why;
// the missing decoder, the locked file and the damaged file each by name.
TEST_F(OpenTest, AFailedOpenSaysWhyInOneLine) {
  const std::string dir = FixtureDir();
  const UnreadableFile locked;
  const struct {
    const char* what;
    std::string path;
    ErrorCode expected;
    const char* reason;  // the line's end, after the file name
    bool as_nobody;
  } cases[] = {
      {"missing decoder", AacWithoutDecoder(), kErrCannotPlay, "missing plug-in: MPEG-4 AAC decoder", false},
      {"permission denied", locked.path(), kErrAccessDenied, "Permission denied", true},
      {"damaged", FixturePath(Fixture::kGarbage), kErrCannotPlay,
       "not a sound file, or damaged: Could not determine type of stream.", false},
      {"missing", dir + "/missing.mp3", kErrFileNotFound, "No such file or directory", false},
      {"folder", dir, kErrNotAFile, "a folder, not a file", false},
      {"empty", FixturePath(Fixture::kEmpty), kErrCannotPlay, "the file is empty", false},
      {"line break in the name", dir + "/a\nb\".mp3", kErrFileNotFound, "No such file or directory", false},
  };
  for (const auto& c : cases) {
    const bool drop = c.as_nobody && geteuid() == 0;
    mci_test::StderrCapture err;
    if (drop) {
      ASSERT_EQ(seteuid(65534), 0);
    }
    const ErrorCode opened = Open("MPEGvideo", c.path.c_str(), "bad");
    if (drop) {
      ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(opened, c.expected) << c.what;
    const std::vector<std::string> lines = err.Lines();
    std::string shown = c.path;
    for (auto [from, to] : {std::pair<const char*, const char*>{"\n", "\\x0a"}, {"\"", "\\x22"}}) {
      for (size_t at = shown.find(from); at != std::string::npos; at = shown.find(from, at + 1)) {
        shown.replace(at, 1, to);
      }
    }
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_EQ(lines[0], "zorvak: cannot open \"" + shown + "\": " + c.reason) << c.what;
  }
  // An open that works says nothing.
  mci_test::StderrCapture err;
  ASSERT_EQ(Open("MPEGvideo", FixturePath(Fixture::kToneCbr).c_str(), "good"), kSuccess);
  EXPECT_TRUE(err.Lines().empty());
}

}  // namespace
