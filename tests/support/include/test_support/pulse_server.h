// A private PulseAudio server with one null sink, started for a test and torn
// down with this object. Each instance has its own runtime dir and socket, so
// tests can run in parallel. Works as root.
#pragma once

#include <string>
#include <sys/types.h>

namespace test_support {

class PulseServer {
 public:
  PulseServer();  // waits up to 10 s for the server to answer and its sink to settle
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool running() const { return running_; }
  const std::string& address() const { return address_; }  // "unix:/…/native"
  const std::string& sink_name() const { return sink_name_; }
  std::string monitor_name() const { return sink_name_ + ".monitor"; }
  // Kills the server at once, as a crash would; for tests of a lost server.
  void Kill();
  // Removes the server's folder while the server runs on: for a server kept to
  // the end of the process, which takes the server with it.
  void RemoveFolder();
  // A GStreamer sink description that plays into this server's null sink.
  std::string GstSinkDescription() const;

 private:
  std::string dir_;
  std::string address_;
  std::string sink_name_ = "null";
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace test_support
