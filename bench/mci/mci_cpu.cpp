// CPU per minute of playback into a private sound server's null sink: this
// interface (a child that plays and asks mode and position every 100 ms, as
// the player's timer does) beside gst-launch-1.0 playbin and mpg123 on the
// same 10-minute MP3 and the same sink, one after the other in one run.
//
//   mci_cpu [seconds per player, default 30] [rounds, default 2]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "mci/mci.h"
#include "test_support/fixtures.h"
#include "test_support/pulse_server.h"

extern char** environ;

namespace {

int PlayForever(const char* path) {
  if (mci::Open("MPEGvideo", path, "b") != mci::kSuccess) return 1;
  if (mci::SendString("play b", nullptr, 0) != mci::kSuccess) return 1;
  char reply[32];
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    mci::SendString("status b mode", reply, sizeof reply);
    mci::SendString("status b position", reply, sizeof reply);
  }
}

// Runs argv for `seconds`, then ends it; gives the CPU seconds it used, or -1.
double CpuSeconds(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env, int seconds) {
  std::vector<std::string> env_text(extra_env);
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  std::vector<char*> args;
  std::vector<char*> env;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env_text) env.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, WNOHANG, &usage) == pid) return -1;  // ended early: did not play
  kill(pid, SIGTERM);
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return secs(usage.ru_utime) + secs(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--play") return PlayForever(argv[2]);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
  if (seconds <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: mci_cpu [seconds] [rounds]\n");
    return 2;
  }
  test_support::PulseServer server;
  if (!server.running()) {
    std::fprintf(stderr, "no sound server\n");
    return 1;
  }
  const std::string& path = test_support::FixturePath(test_support::Fixture::kLongVbr);
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
  struct Player {
    const char* name;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    double total = 0;
  };
  std::vector<Player> players = {
      {"mci", {self, "--play", path}, {"ZORVAK_AUDIO_SINK=" + server.GstSinkDescription()}},
      {"gst-launch-1.0 playbin",
       {"gst-launch-1.0", "-q", "playbin", "uri=file://" + path, "video-sink=fakesink",
        // No quotes inside: gst-launch joins its arguments into one description.
        "audio-sink=\"pulsesink server=" + server.address() + " device=" + server.sink_name() + "\""},
       {}},
      {"mpg123 -o pulse", {"mpg123", "-q", "-o", "pulse", "-a", server.sink_name(), path},
       {"PULSE_SERVER=" + server.address()}},
  };
  for (int round = 0; round < rounds; ++round) {
    for (auto& p : players) {
      const double cpu = CpuSeconds(p.argv, p.env, seconds);
      if (cpu < 0) {
        std::fprintf(stderr, "%s did not play\n", p.name);
        return 1;
      }
      p.total += cpu;
    }
  }
  std::printf("CPU seconds per minute of playback (%d x %d s each):\n", rounds, seconds);
  for (const auto& p : players) {
    std::printf("  %-24s %.3f\n", p.name, p.total * 60.0 / (rounds * seconds));
  }
  return 0;
}
