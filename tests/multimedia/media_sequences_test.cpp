// Click sequences of Play, Pause, Stop and Open: the exact texts each sends,
// the pause toggle's effect and the mode the device then reports.
#include <gtest/gtest.h>

#include <cctype>

#include "runtime/commands.h"
#include "library_fixture.h"

namespace mmtest {
namespace {

using Texts = std::vector<std::string>;

// kPause stands for one call, the pause toggle, so the same click can send either "pause" or
// "resume"; the steps tell the two apart by the text expected.
enum class Click { kPlay, kPause, kStop, kOpenOther };

// Marks a state that the step leaves unchecked. It has to stay outside the modes 0 to 3, or a real
// expectation would be skipped.
constexpr int32_t kAsReported = -1;
constexpr int32_t kAnyResult = -1;

// One click and what must follow it. The sent texts are compared as a whole list, so a missing,
// extra or reordered text fails the step.
struct Step {
  Click click;
  Texts sent;  // "%s" for the alias; "<open>" for the open of the other file
  int32_t result;
  int32_t state;  // 0 unknown, 1 playing, 2 stopped, 3 paused
};

// With file_open false the clicks reach a player on which nothing was opened, so the failing paths
// run.
struct Sequence {
  const char* name;
  bool file_open;
  std::vector<Step> steps;
};

const Step kPlay{Click::kPlay, {"play %s"}, 1, 1};
const Step kPauseFromClear{Click::kPause, {"pause %s"}, 1, 3};
const Step kResume{Click::kPause, {"resume %s"}, 1, 1};
const Step kStop{Click::kStop, {"stop %s", "seek %s to start"}, 1, 2};

// Together these pin down when the toggle changes. In C a failed pause still flips it, so the
// second click sends "resume". In B and G neither stop nor opening another file clears it, while
// in F play does, so the second pause sends "pause" again. D shows that a failed stop sends no
// seek.
const Sequence kSequences[] = {
    {"A", true, {kPlay, kPauseFromClear, kResume}},
    {"B", true,
     {kPlay, kPauseFromClear, kStop, {Click::kPause, {"resume %s"}, kAnyResult, kAsReported},
      {Click::kPause, {"pause %s"}, kAnyResult, kAsReported}}},
    {"C", false,
     {{Click::kPause, {"pause %s"}, 0, 0}, {Click::kPause, {"resume %s"}, 0, 0}}},
    {"D", false, {{Click::kStop, {"stop %s"}, 0, 0}}},
    {"E", true, {kPlay, kPauseFromClear, kStop, kPlay}},
    {"F", true, {kPlay, kPauseFromClear, kPlay, kPauseFromClear}},
    {"G", true,
     {kPlay, kPauseFromClear,
      {Click::kOpenOther, {"close %s", "<open>"}, 1, kAsReported},
      {Click::kPause, {"resume %s"}, kAnyResult, kAsReported}}},
    {"H", true,
     {kPlay, kStop, {Click::kPause, {"pause %s"}, kAnyResult, kAsReported}}},
    {"play with nothing open", false,
     {{Click::kPlay, {"play %s"}, 0, 0}, {Click::kPause, {"pause %s"}, 0, 0}}},
};

// Names the sequence in failure messages instead of dumping its bytes.
void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

class ClickSequence : public ::testing::TestWithParam<Sequence> {};

TEST_P(ClickSequence, SendsExactlyTheTextsOfEachClick) {
  const Sequence& sequence = GetParam();
  Fixtures fixtures;
  const std::string first = fixtures.Wav("first.wav", 10000);
  const std::string other = fixtures.Wav("other.wav", 10000);
  Library library;
  const rt::ValueRecord player = library.Create(kMediaPlayType);
  const std::string alias = AliasOf(library, player);
  if (sequence.file_open) {
    ASSERT_EQ(library.CallInt(rt::cmd::kOpenMedia, {player, rt::TextArg(first.c_str())}), 1);
  }
  // Created after the first open, whose text belongs to no step.
  CommandLog log;
  for (size_t i = 0; i < sequence.steps.size(); ++i) {
    const Step& step = sequence.steps[i];
    int32_t result = 0;
    switch (step.click) {
      case Click::kPlay:
        result = library.CallInt(rt::cmd::kPlayMedia, {player, rt::IntArg(-1), rt::AbsentArg()});
        break;
      case Click::kPause:
        result = library.CallInt(rt::cmd::kTogglePause, {player});
        break;
      case Click::kStop:
        result = library.CallInt(rt::cmd::kStopMedia, {player});
        break;
      case Click::kOpenOther:
        result = library.CallInt(rt::cmd::kOpenMedia, {player, rt::TextArg(other.c_str())});
        break;
    }
    // The table can't hold the second file's path, which is known only once the fixture has made
    // the file, so it is filled in here.
    Texts expected = step.sent;
    for (std::string& text : expected) {
      if (text == "<open>") text = "open " + other + " type waveaudio alias %s";
    }
    // Taken before the state query below, so that nothing the query sends can mix with the click's
    // own texts.
    EXPECT_EQ(log.Take(alias), expected) << "step " << i;
    if (step.result != kAnyResult) {
      EXPECT_EQ(result, step.result) << "step " << i;
    }
    if (step.state != kAsReported) {
      EXPECT_EQ(library.CallInt(rt::cmd::kGetPlayState, {player}), step.state) << "step " << i;
    }
    // Drops whatever the state query logged, so the next step is compared with its own texts only.
    log.Take(alias);
  }
}

INSTANTIATE_TEST_SUITE_P(, ClickSequence, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<Sequence>& param_info) {
                           // Test names may hold only letters, digits and underscores, so "play
                           // with nothing open" becomes "playwithnothingopen". Sequence names must
                           // still differ after this.
                           std::string name;
                           for (const char c : std::string(param_info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace mmtest
