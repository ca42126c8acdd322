// Small helpers shared by the media control interface tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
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

// Standard error goes to a file from construction until Lines(), which gives
// the lines the media layer wrote there (they start "zorvak: ").
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = dup(2);
    char pattern[] = "/tmp/zv-stderr-XXXXXX";
    file_ = mkstemp(pattern);
    path_ = pattern;
    dup2(file_, 2);
  }
  ~StderrCapture() {
    Restore();
    unlink(path_.c_str());
  }
  std::vector<std::string> Lines() {
    Restore();
    std::vector<std::string> lines;
    if (FILE* in = std::fopen(path_.c_str(), "r")) {
      char buf[8192];
      while (std::fgets(buf, sizeof buf, in) != nullptr) {
        std::string line = buf;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (line.rfind("zorvak: ", 0) == 0) lines.push_back(line);
      }
      std::fclose(in);
    }
    return lines;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    close(file_);
    saved_ = -1;
  }
  int saved_ = -1;
  int file_ = -1;
  std::string path_;
};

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
