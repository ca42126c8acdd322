// Small helpers shared by the media control interface tests.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mci/mci.h"

namespace mci_test {

// Every test plays into a clocked fake sink unless it sets its own.
inline void UseFakeSink() { setenv("ZORVAK_AUDIO_SINK", "fakesink sync=true", 1); }

inline mci::ErrorCode Send(const std::string& command) { return mci::SendString(command.c_str(), nullptr, 0); }

// The reply of a command that must succeed.
inline std::string Ask(const std::string& command) {
  char reply[128] = "unset";
  const mci::ErrorCode e = mci::SendString(command.c_str(), reply, sizeof reply);
  EXPECT_EQ(e, mci::kSuccess) << command << ": " << mci::ErrorText(e);
  return reply;
}

// A numeric reply as a double, ready for EXPECT_NEAR.
inline double AskNumber(const std::string& command) { return std::atof(Ask(command).c_str()); }

// Closes every device after each test and records what the observer saw.
class MciTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFakeSink();
    mci::SetCommandObserver([this](std::string_view text, mci::ErrorCode result) {
      sent.emplace_back(text);
      results.push_back(result);
    });
  }
  void TearDown() override {
    mci::SetCommandObserver({});
    mci::SendString("close all", nullptr, 0);
  }
  std::vector<std::string> sent;
  std::vector<mci::ErrorCode> results;
};

}  // namespace mci_test
