// The helpers' child processes get the environment a test gives them, over
// whatever the caller's environment holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support/process.h"

namespace {

TEST(StartProgram, GivenEntriesReplaceTheCallersOfTheSameName) {
  char pattern[] = "/tmp/zv-process-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  setenv("HOME", "/caller-home", 1);
  setenv("ZORVAK_KEPT", "kept", 1);
  // The child's environment as exec gave it, entry by entry: a shell would
  // hide duplicates, while getenv in a C program takes the first.
  const pid_t pid = test_support::StartProgram({"cat", "/proc/self/environ"}, {"HOME=" + dir}, dir + "/out");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(test_support::StopProgram(pid, 0), 0);
  std::ifstream in(dir + "/out");
  std::vector<std::string> seen;
  for (std::string entry; std::getline(in, entry, '\0');)
    if (entry.rfind("HOME=", 0) == 0 || entry.rfind("ZORVAK_KEPT=", 0) == 0) seen.push_back(entry);
  EXPECT_EQ(seen, (std::vector<std::string>{"ZORVAK_KEPT=kept", "HOME=" + dir}));
  std::filesystem::remove_all(dir);
}

}  // namespace
