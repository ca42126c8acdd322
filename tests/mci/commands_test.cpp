// Command strings: replies, refusals that change nothing, aliases, the observer.
#include <set>

#include "mci_test_util.h"
#include "test_support/fixtures.h"

namespace {

using namespace mci;
using mci_test::Ask;
using mci_test::MciTest;
using mci_test::Send;
using test_support::Fixture;
using test_support::FixturePath;

// Drives the command layer through its two entry points, Open for creating a device and SendString
// for everything else, and judges it by result codes, reply text and later status queries. The
// base fixture installs the fake sink and the observer before each test and closes all devices
// after it, so aliases such as "a" can be reused from test to test. OpenTone asserts inside a
// helper, so a failed open ends only the helper and the test body carries on.
class CommandsTest : public MciTest {
 protected:
  void OpenTone(const char* alias = "a") {
    ASSERT_EQ(Open("MPEGvideo", FixturePath(Fixture::kToneCbr).c_str(), alias), kSuccess);
  }
};

TEST_F(CommandsTest, RefusesMalformedCommandsWithNothingOpen) {
  const struct {
    const char* text;
    ErrorCode expected;
  } cases[] = {
      {"", kErrUnknownCommand},          {"   ", kErrUnknownCommand},
      {"flip a", kErrUnknownCommand},    {"open a.mp3 alias a", kErrUnknownCommand},
      {"play", kErrMissingParameter},    {"status a", kErrMissingParameter},
      {"play a", kErrNoSuchDevice},      {"status a mode", kErrNoSuchDevice},
      {"stop a", kErrNoSuchDevice},      {"close a", kErrNoSuchDevice},
      {"status all mode", kErrBadAlias}, {"close all", kSuccess},
  };
  for (const auto& c : cases) {
    // Starts non-empty so that the empty reply below proves the call cleared the buffer, even when
    // it refused the command.
    char reply[16] = "x";
    EXPECT_EQ(SendString(c.text, reply, sizeof reply), c.expected) << '"' << c.text << '"';
    EXPECT_STREQ(reply, "") << c.text;
  }
  EXPECT_EQ(SendString(nullptr, nullptr, 0), kErrUnknownCommand);
}

TEST_F(CommandsTest, RefusedCommandsLeaveTheDeviceAsItWas) {
  OpenTone();
  // A position other than 0 makes an unwanted rewind or seek visible in the checks after the loop.
  ASSERT_EQ(Send("seek a to 1000"), kSuccess);
  const struct {
    const char* text;
    ErrorCode expected;
  } cases[] = {
      {"status a volume", kErrBadParameter},
      {"status a position now", kErrBadParameter},
      {"seek a", kErrMissingParameter},
      {"seek a to", kErrMissingParameter},
      {"seek a to later", kErrBadParameter},
      {"seek a to -5", kErrBadParameter},
      {"seek a to 12x", kErrBadParameter},
      {"seek a to 999999", kErrOutOfRange},
      {"seek a to 99999999999999999999", kErrBadParameter},
      {"play a from", kErrMissingParameter},
      {"play a from x", kErrBadParameter},
      {"play a from 100 from 200", kErrBadParameter},
      {"play a from 300 to 200", kErrOutOfRange},
      {"play a from 999999", kErrOutOfRange},
      {"play a wait", kErrBadParameter},
      {"pause a now", kErrBadParameter},
      {"set a time format frames", kErrBadTimeFormat},
      {"set a time format", kErrMissingParameter},
      {"set a audio all off", kErrBadParameter},
  };
  // All cases run on the same device with no reset between them, so the two queries that follow
  // cover the whole series.
  for (const auto& c : cases) EXPECT_EQ(Send(c.text), c.expected) << c.text;
  EXPECT_EQ(Ask("status a mode"), "stopped");
  EXPECT_EQ(Ask("status a position"), "1000");
}

TEST_F(CommandsTest, AnswersStatusQueriesCaseInsensitively) {
  OpenTone("Tone");
  EXPECT_EQ(Ask("status tone mode"), "stopped");
  EXPECT_EQ(Ask("STATUS TONE POSITION"), "0");
  EXPECT_EQ(Ask("status Tone time format"), "milliseconds");
  EXPECT_EQ(Send("set tone time format milliseconds"), kSuccess);
  EXPECT_EQ(Send("Set tone Time Format MS"), kSuccess);
  // Accepts 3974 to 4026 ms.
  EXPECT_NEAR(mci_test::AskNumber("status tone length"), 4000, 26);
}

TEST_F(CommandsTest, CutsTheReplyToTheBuffer) {
  OpenTone();
  // Four bytes hold three characters and the terminator, so "stopped" becomes "sto" and the
  // command still succeeds.
  char reply[4] = "xyz";
  EXPECT_EQ(SendString("status a mode", reply, sizeof reply), kSuccess);
  EXPECT_STREQ(reply, "sto");
  char untouched[2] = "u";
  // With size 0 not even a terminator may be written, so the old content must survive.
  EXPECT_EQ(SendString("status a mode", untouched, 0), kSuccess);
  EXPECT_STREQ(untouched, "u");
}

TEST_F(CommandsTest, ObserverSeesEveryTextInOrderWithItsResult) {
  const std::string& path = FixturePath(Fixture::kToneCbr);
  ASSERT_EQ(Open("MPEGvideo", path.c_str(), "a"), kSuccess);
  Send("play a");
  Send("pause b");
  Send("stop a");
  // Open reaches the observer as a command text built from its arguments, and the refused "pause
  // b" is recorded too. The fixture appends to both vectors in one callback, so equal indexes
  // belong to the same command.
  const std::vector<std::string> expected = {"open " + path + " type MPEGvideo alias a", "play a", "pause b",
                                             "stop a"};
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(results, (std::vector<ErrorCode>{kSuccess, kSuccess, kErrNoSuchDevice, kSuccess}));
}

TEST_F(CommandsTest, OpenChecksTypeAndAlias) {
  const char* path = FixturePath(Fixture::kToneCbr).c_str();
  EXPECT_EQ(Open("cdaudio", path, "a"), kErrBadDeviceType);
  EXPECT_EQ(Open(nullptr, path, "a"), kErrBadDeviceType);
  EXPECT_EQ(Open("MPEGvideo", path, ""), kErrBadAlias);
  EXPECT_EQ(Open("MPEGvideo", path, nullptr), kErrBadAlias);
  // "all" cannot name a device because "close all" uses it to address every one.
  EXPECT_EQ(Open("MPEGvideo", path, "all"), kErrBadAlias);
  EXPECT_EQ(Open("MPEGvideo", path, "two words"), kErrBadAlias);
  // Succeeds under "a" although earlier calls with that alias were refused, so a failed open must
  // not reserve its alias.
  EXPECT_EQ(Open("mpegvideo", path, "a"), kSuccess);
  EXPECT_EQ(Open("MPEGvideo", path, "A"), kErrAliasInUse);
  EXPECT_EQ(Ask("status a mode"), "stopped");  // the first device is untouched
  EXPECT_EQ(Open("avivideo", path, "b"), kSuccess);
  EXPECT_EQ(Open("waveaudio", FixturePath(Fixture::kWav).c_str(), "c"), kSuccess);
  EXPECT_NEAR(mci_test::AskNumber("status c length"), 2000, 26);
}

TEST_F(CommandsTest, DevicesUnderTwoAliasesAreIndependent) {
  OpenTone("a");
  OpenTone("b");
  ASSERT_EQ(Send("play a"), kSuccess);
  EXPECT_EQ(Ask("status a mode"), "playing");
  EXPECT_EQ(Ask("status b mode"), "stopped");
  ASSERT_EQ(Send("seek b to 2000"), kSuccess);
  ASSERT_EQ(Send("close a"), kSuccess);
  EXPECT_EQ(Send("status a mode"), kErrNoSuchDevice);
  // Neither playing nor closing "a" may move "b" from where its own seek left it.
  EXPECT_EQ(Ask("status b position"), "2000");
  ASSERT_EQ(Send("close all"), kSuccess);
  EXPECT_EQ(Send("status b mode"), kErrNoSuchDevice);
  OpenTone("a");  // an alias is free again once closed
}

TEST(ErrorTextTest, EveryCodeHasItsOwnMessage) {
  std::set<std::string> seen;
  // Walks the codes as consecutive integers, so a code added after kErrAccessDenied is checked
  // only if this bound moves with it.
  for (ErrorCode code = kSuccess; code <= kErrAccessDenied; ++code) {
    const std::string text = ErrorText(code);
    EXPECT_FALSE(text.empty());
    // insert reports false in second when the text is already in the set.
    EXPECT_TRUE(seen.insert(text).second) << "duplicate text for " << code;
  }
  EXPECT_EQ(ErrorText(9999), "Unknown error 9999.");
}

}  // namespace
