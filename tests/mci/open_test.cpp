// Opening: bad inputs fail with their own code in bounded time; any byte of a
// name is a path, never a URI.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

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

}  // namespace
