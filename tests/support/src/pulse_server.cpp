// A throw-away PulseAudio server: its own HOME and runtime dir, no system or
// user configuration (-n -F), a null sink kept running by a silent stream,
// and an anonymous unix socket.
#include "test_support/pulse_server.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "test_support/process.h"

namespace test_support {
namespace {

// The sink's current latency as the server reports it; -1 when unknown.
int64_t SinkLatencyUs(const std::string& address, const std::string& sink) {
  int status = -1;
  const std::string out = RunProgramOutput({"pactl", "--server=" + address, "list", "sinks"}, &status);
  if (status != 0) return -1;
  const size_t name_at = out.find("Name: " + sink + "\n");
  if (name_at == std::string::npos) return -1;
  const size_t at = out.find("\tLatency: ", name_at);
  if (at == std::string::npos) return -1;
  return std::strtoll(out.c_str() + at + 10, nullptr, 10);
}

}  // namespace

PulseServer::PulseServer() {
  char pattern[] = "/tmp/zv-pulse-XXXXXX";  // short: unix socket paths are limited
  if (mkdtemp(pattern) == nullptr) return;
  dir_ = pattern;
  const std::string socket_path = dir_ + "/native";
  address_ = "unix:" + socket_path;
  std::filesystem::create_directories(dir_ + "/runtime");
  {
    std::ofstream config(dir_ + "/server.pa");
    config << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket_path << "\n"
           << "load-module module-null-sink sink_name=" << sink_name_ << " rate=44100 channels=2\n"
           // An idle null sink renders in 2 s blocks: a stream that starts then is
           // swallowed ahead of time, underruns, and its clock stands still for
           // up to a second. A silent low-latency stream keeps the sink running
           // in short blocks, as a sound card's clock would.
           << "load-module module-null-source source_name=" << sink_name_ << "_silence rate=44100 channels=2\n"
           << "load-module module-loopback source=" << sink_name_ << "_silence sink=" << sink_name_
           << " latency_msec=20 source_dont_move=true sink_dont_move=true\n"
           << "set-default-sink " << sink_name_ << "\n";
  }
  // As root pulseaudio only warns; --system=false keeps it a per-user server.
  // On a session bus it would claim the one server name there and exit when
  // another server (the desktop's, a parallel test's) holds it: it gets an
  // address where no bus answers, the same on every machine.
  pid_ = StartProgram({"pulseaudio", "-n", "--daemonize=no", "--system=false", "--exit-idle-time=-1",
                       "--disallow-exit=true", "--use-pid-file=false", "--log-target=stderr",
                       "-F", dir_ + "/server.pa"},
                      {"HOME=" + dir_, "PULSE_RUNTIME_PATH=" + dir_ + "/runtime",
                       "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir_ + "/no-bus",
                       "XDG_CONFIG_HOME=" + dir_, "XDG_RUNTIME_DIR=" + dir_ + "/runtime"},
                      getenv("ZORVAK_PULSE_LOG") != nullptr ? getenv("ZORVAK_PULSE_LOG") : "");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    if (SocketAnswers(socket_path)) {
      running_ = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The sink starts with a backlog of its first long block; streams started
  // before it has played out would see the clock stall.
  while (running_ && std::chrono::steady_clock::now() < deadline) {
    const int64_t latency_us = SinkLatencyUs(address_, sink_name_);
    if (latency_us >= 0 && latency_us < 100 * 1000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

PulseServer::~PulseServer() {
  if (pid_ > 0) StopProgram(pid_, SIGTERM);
  RemoveFolder();
}

void PulseServer::Kill() {
  if (pid_ > 0) StopProgram(pid_, SIGKILL);
  pid_ = -1;
  running_ = false;
}

void PulseServer::RemoveFolder() {
  if (dir_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
  dir_.clear();
}

std::string PulseServer::GstSinkDescription() const {
  return "pulsesink server=\"" + address_ + "\" device=" + sink_name_;
}

}  // namespace test_support
