// Running helper programs from tests without a shell.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

// Runs argv to completion; gives its exit status (-1 when it could not start).
int RunProgram(const std::vector<std::string>& argv);

// Runs argv and gives what it wrote to stdout; `status` gets the exit status.
std::string RunProgramOutput(const std::vector<std::string>& argv, int* status = nullptr);

// Starts argv in the background with extra "NAME=value" environment entries;
// its output goes to `log_path` (or nowhere when empty).
pid_t StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {},
                   const std::string& log_path = {});

// True when a server accepts a connection on the Unix socket at `path`.
bool SocketAnswers(const std::string& path);

// Sends `signal` and waits for the process to end; gives its exit status.
int StopProgram(pid_t pid, int signal);

}  // namespace test_support
