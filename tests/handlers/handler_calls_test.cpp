// The six handlers' calls, in order, with the texts they own released once
// each: checked against a runtime that records every operation.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "player/handlers.h"
#include "test_support/recording_runtime.h"

namespace handlers_test {
namespace {

using Calls = std::vector<std::string>;

// The two units as they stand in the recorded calls, ids in hex with the unit before the @ and its
// form after it.
const std::string kPlayer = "unit:16010018@52010001:30006";
const std::string kDialog = "unit:16010019@52010001:1001f";

// Each test sets the results and texts that the recorder will give, runs a handler and compares
// the whole list of calls, so an extra, missing or moved call fails. In that list #1 is the first
// text handed out, and pool@ marks a constant of the program, which is never freed.
class HandlerCalls : public ::testing::Test {
 protected:
  // The recorder is shared by all tests, so each starts from a fresh one; otherwise text numbers
  // and scripted results would carry over.
  void SetUp() override { Rec() = Recorder{}; }
  void TearDown() override {
    // Every text handed out was released, and nothing else was.
    EXPECT_TRUE(Rec().live.empty()) << Rec().live.size() << " texts not released";
    EXPECT_EQ(Rec().faults, Calls{});
  }
};

// The dialog's name is read twice, and each read hands out a text of its own. So #1 is freed right
// after it is written to the box, and #2 only after the open call that uses it.
TEST_F(HandlerCalls, OpenConfirmedShowsThePathThenOpensASecondCopy) {
  Rec().results["core 1"] = {1};
  Rec().texts["16010019.10"] = "/music/\xB8\xE8.mp3";
  player::OnOpenClicked(nullptr, 0);
  EXPECT_EQ(Rec().calls, (Calls{
                             "write 16010019.11 pool@36",
                             "core 1 " + kDialog,
                             "read 16010019.10 -> #1",
                             "write 16010002.8 #1",
                             "free #1",
                             "read 16010019.10 -> #2",
                             "lib2 0 " + kPlayer + " #2",
                             "free #2",
                         }));
  // The two bytes above 0x7F arrive unchanged: the handler passes the text on without converting
  // it.
  EXPECT_EQ(Rec().texts["16010002.8"], "/music/\xB8\xE8.mp3");
}

TEST_F(HandlerCalls, OpenGoesOnOnlyWhenTheDialogGivesExactlyOne) {
  // 2 and -1 are here because a plain test for non-zero would let them through.
  for (const int32_t shown : {0, 2, -1}) {
    Rec().calls.clear();
    Rec().results["core 1"] = {shown};
    Rec().texts["16010019.10"] = "/music/a.mp3";
    player::OnOpenClicked(nullptr, 0);
    EXPECT_EQ(Rec().calls, (Calls{"write 16010019.11 pool@36", "core 1 " + kDialog})) << shown;
  }
}

// No dialog text is set, so both reads give null. Nothing was handed out, so nothing is freed, and
// the open call gets pool@0 where the null would have gone.
TEST_F(HandlerCalls, OpenWithAnEmptyNameEmptiesThePathBoxAndOpensThePoolsEmptyText) {
  Rec().results["core 1"] = {1};
  Rec().texts["16010002.8"] = "old";
  player::OnOpenClicked(nullptr, 0);
  EXPECT_EQ(Rec().calls, (Calls{
                             "write 16010019.11 pool@36",
                             "core 1 " + kDialog,
                             "read 16010019.10 -> null",
                             "write 16010002.8 null",
                             "read 16010019.10 -> null",
                             "lib2 0 " + kPlayer + " pool@0",
                         }));
}

// Three texts are made on the way: the copy of the drop, the box's text read back and the dialog's
// text read back. Each is freed before the next is made.
TEST_F(HandlerCalls, DropPassesTheTextThroughStateBoxAndDialogBeforeOpening) {
  const std::string joined = "/a/one.mp3\r\n/a/two.mp3\r\n";
  for (const std::string& dropped : {std::string("/a/one.mp3"), joined}) {
    Rec().calls.clear();
    const char* variable = dropped.c_str();
    // The argument is the address of the caller's text variable, not the text itself, so the
    // handler could change the variable.
    const uintptr_t arg = reinterpret_cast<uintptr_t>(&variable);
    player::OnFilesDropped(&arg, 1);
    // Clearing the calls does not reset this count, so numbers run on between passes: the first
    // uses #1 to #3, and the second, with n = 6, uses #4 to #6.
    const int n = Rec().handed_out;
    auto name = [&](int k) { return "#" + std::to_string(n - 3 + k); };
    EXPECT_EQ(Rec().calls, (Calls{
                               "core 0 text:" + dropped,
                               "write 16010008.8 " + name(1),
                               "free " + name(1),
                               "read 16010008.8 -> " + name(2),
                               "write 16010019.10 " + name(2),
                               "free " + name(2),
                               "read 16010019.10 -> " + name(3),
                               "lib2 0 " + kPlayer + " " + name(3),
                               "free " + name(3),
                           }));
    // The dialog offers the dropped text next time; the drop's own text is untouched.
    EXPECT_EQ(Rec().texts["16010019.10"], dropped);
    // Compares the two addresses, not the characters: the variable must still point to the same
    // text.
    EXPECT_EQ(variable, dropped.c_str());
  }
}

TEST_F(HandlerCalls, DropOfNothingEmptiesBothAndOpensThePoolsEmptyText) {
  const char* empty = "";
  // Null and an empty text differ only in the first call, where null is replaced by pool@0. From
  // there on both are written and read as null.
  for (const char* held : {static_cast<const char*>(nullptr), empty}) {
    Rec().calls.clear();
    // Set again on each pass, so the check at the end shows that this pass emptied it.
    Rec().texts["16010019.10"] = "/before.mp3";
    const char* variable = held;
    const uintptr_t arg = reinterpret_cast<uintptr_t>(&variable);
    player::OnFilesDropped(&arg, 1);
    EXPECT_EQ(Rec().calls, (Calls{
                               held == nullptr ? "core 0 pool@0" : "core 0 text:",
                               "write 16010008.8 null",
                               "read 16010008.8 -> null",
                               "write 16010019.10 null",
                               "read 16010019.10 -> null",
                               "lib2 0 " + kPlayer + " pool@0",
                           }));
    EXPECT_EQ(Rec().texts["16010019.10"], "");
  }
}

TEST_F(HandlerCalls, PlayPlaysFromHereThenWritesTheLengthAsMaximum) {
  // 205 is written as cd. A length of 0 is written as well, not skipped.
  for (const int32_t length_s : {205, 0}) {
    Rec().calls.clear();
    Rec().results["lib2 2"] = {length_s};
    player::OnPlayClicked(nullptr, 0);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", length_s);
    EXPECT_EQ(Rec().calls, (Calls{
                               // -1 fills the low half only; the window is absent, not 0.
                               "lib2 1 " + kPlayer + " int:0:ffffffff absent",
                               "lib2 2 " + kPlayer,
                               std::string("write 16010006.18 int:0:") + hex,
                           }));
  }
}

// Neither handler touches a text or a property; the box changes at the next tick, which asks for
// the state.
TEST_F(HandlerCalls, PauseAndStopSendOneCommandEach) {
  player::OnPauseClicked(nullptr, 0);
  player::OnStopClicked(nullptr, 0);
  EXPECT_EQ(Rec().calls, (Calls{"lib2 3 " + kPlayer, "lib2 4 " + kPlayer}));
}

// The state is asked for and shown first, then the position. States 2 and 3 share one text, and a
// state outside 0 to 3 leaves the box as it was, yet the seconds are still written.
TEST_F(HandlerCalls, TickWritesTheStateTextAndTheWholeSeconds) {
  struct Case {
    int32_t state;
    int32_t position_ms;
    const char* text;  // null: no write
    const char* seconds_hex;
  };
  // Seconds come from a division that drops the fraction towards zero: 1999 gives 1, and -1 gives
  // 0, not -1. 32768000 gives 32768, which is 8000 in hex and no longer fits a signed 16-bit
  // number.
  const Case cases[] = {
      {0, -1, "pool@1", "0"},        {1, 0, "pool@10", "0"},      {2, 999, "pool@19", "0"},
      {3, 1000, "pool@19", "1"},     {1, 1999, "pool@10", "1"},   {1, 2000, "pool@10", "2"},
      {4, 2500, nullptr, "2"},       {-1, 32768000, nullptr, "8000"},
      {1, INT_MIN, "pool@10", "ffdf3b65"},  // -2147483: its low 32 bits, 0 above
  };
  for (const Case& c : cases) {
    Rec().calls.clear();
    Rec().results["lib2 5"] = {c.state};
    Rec().results["lib2 6"] = {c.position_ms};
    player::OnTimerTick(nullptr, 0);
    Calls expected{"lib2 5 " + kPlayer};
    if (c.text != nullptr) expected.push_back(std::string("write 16010008.8 ") + c.text);
    expected.push_back("lib2 6 " + kPlayer);
    expected.push_back(std::string("write 16010006.19 int:0:") + c.seconds_hex);
    EXPECT_EQ(Rec().calls, expected) << c.state << " " << c.position_ms;
  }
}

}  // namespace
}  // namespace handlers_test
