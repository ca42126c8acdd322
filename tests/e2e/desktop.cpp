/*
 * Starts the display, buses and optional window manager a GUI test runs on, then drives and
 * observes a program there through command-line tools. The parts meet in this process's
 * environment: Desktop::Start sets DISPLAY and the bus address, and programs spawned later inherit
 * them, so a Desktop has to be ready before a WidgetReader or the input functions are used.
 * WidgetReader keeps one probe process alive and exchanges text lines with it through
 * PipedProgram. Input and window queries instead run a short-lived tool per call, and polling with
 * WaitFor covers effects that arrive late.
 */
#include "desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "test_support/process.h"

extern char** environ;

namespace e2e {
namespace {

using namespace std::chrono_literals;
using test_support::RunProgram;
using test_support::RunProgramOutput;
using test_support::SocketAnswers;
using test_support::StartProgram;
using test_support::StopProgram;

// A negative descriptor leaves that stream as inherited. Gives -1 when the program cannot be
// spawned.
pid_t SpawnPiped(const std::vector<std::string>& argv, int stdin_fd, int stdout_fd, const std::string& log,
                 const std::vector<int>& close_in_child) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy, so pipes made with O_CLOEXEC survive in the child only
  // as its stdin and stdout.
  if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, log.empty() ? "/dev/null" : log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  for (int fd : close_in_child) posix_spawn_file_actions_addclose(&actions, fd);
  // posix_spawnp takes mutable, null-terminated char pointers, so they point into a local copy
  // that outlives the call.
  std::vector<std::string> args = argv;
  std::vector<char*> ptrs;
  for (auto& a : args) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, ptrs[0], &actions, nullptr, ptrs.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void End(pid_t& pid) {
  if (pid > 0) StopProgram(pid, SIGTERM);
  pid = -1;
}

// An absent number arrives as an empty field and becomes NaN, which keeps it apart from a real 0.
double Number(const std::string& field) {
  if (field.empty()) return std::nan("");
  return std::strtod(field.c_str(), nullptr);
}

// Keeps empty fields, since callers tell records apart by field count. getline reports no field
// after a final separator, so one is added: "a\t\t" gives "a" and "" from the loop, then a third,
// empty field. An empty line gives no fields.
std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, sep)) out.push_back(field);
  if (!line.empty() && line.back() == sep) out.emplace_back();
  return out;
}

}  // namespace

PipedProgram::PipedProgram(const std::vector<std::string>& argv, const std::string& log_path) {
  int to_child[2], from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0) return;
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    close(to_child[0]);
    close(to_child[1]);
    return;
  }
  pid_ = SpawnPiped(argv, to_child[0], from_child[1], log_path, {});
  // The parent must drop the child's ends: while it held the write end of the output pipe,
  // ReadLine would never see end of output.
  close(to_child[0]);
  close(from_child[1]);
  in_ = to_child[1];
  out_ = fdopen(from_child[0], "r");
}

PipedProgram::~PipedProgram() { Stop(); }

// The line goes out in a single unbuffered write, so there is nothing to flush; a partial write
// counts as failure.
bool PipedProgram::WriteLine(const std::string& line) {
  if (in_ < 0) return false;
  const std::string data = line + "\n";
  return write(in_, data.data(), data.size()) == static_cast<ssize_t>(data.size());
}

std::optional<std::string> PipedProgram::ReadLine() {
  if (out_ == nullptr) return std::nullopt;
  char* buffer = nullptr;
  size_t size = 0;
  // getline allocates the buffer, which has to be freed even when it fails. An empty line yields
  // an empty string, distinct from the nullopt at end of output.
  const ssize_t n = getline(&buffer, &size, out_);
  std::optional<std::string> line;
  if (n >= 0) line = std::string(buffer, static_cast<size_t>(n) - (n > 0 && buffer[n - 1] == '\n' ? 1 : 0));
  free(buffer);
  return line;
}

// Closing stdin first gives the child end of input before the signal. The members are reset, so a
// second call, such as the destructor's after an explicit Stop, does nothing and returns -1.
int PipedProgram::Stop() {
  if (in_ >= 0) close(in_);
  in_ = -1;
  int status = -1;
  if (pid_ > 0) status = StopProgram(pid_, SIGTERM);
  pid_ = -1;
  if (out_ != nullptr) fclose(out_);
  out_ = nullptr;
  return status;
}

Desktop::Desktop(const std::string& dir, bool window_manager) { Start(dir, window_manager); }

void Desktop::Start(const std::string& dir, bool window_manager) {
  // Xvfb picks a free display itself and names it on the pipe: no race with
  // other tests that start displays at the same moment.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe";
    return;
  }
  xvfb_ = SpawnPiped({"Xvfb", "-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp", "-noreset"}, -1,
                     fds[1], dir + "/xvfb.log", {});
  // With this copy closed, the read below ends if Xvfb exits without naming a display, instead of
  // blocking forever.
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (xvfb_ <= 0 || number.empty()) {
    error_ = "Xvfb did not start (see xvfb.log)";
    return;
  }
  // Xvfb writes just the number: "7" becomes display ":7".
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");

  const std::string runtime = dir + "/runtime";
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string bus_path = dir + "/bus";
  bus_ = StartProgram({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus_path},
                      {}, dir + "/dbus.log");
  // The accessibility launcher connects to this bus, so the socket must answer before it is
  // started.
  if (!WaitFor([&] { return SocketAnswers(bus_path); }, 10s)) {
    error_ = "the session bus did not start";
    return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus_path).c_str(), 1);
  // Qt offers its widgets over the accessibility bus only when asked to or when
  // a screen reader runs.
  setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
  unsetenv("NO_AT_BRIDGE");
  unsetenv("QT_ACCESSIBILITY");
  a11y_ = StartProgram({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, {}, dir + "/a11y.log");
  const bool a11y_up = WaitFor(
      [] {
        return RunProgram({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                           "org.a11y.Bus.GetAddress"}) == 0;
      },
      10s, 100ms);
  if (!a11y_up) {
    error_ = "the accessibility bus did not start";
    return;
  }
  if (window_manager) {
    wm_ = StartProgram({"openbox", "--sm-disable"}, {"HOME=" + dir}, dir + "/openbox.log");
    // A window manager following the EWMH convention sets this root property once it is in charge;
    // xprop prints "window id" only when it is there.
    const bool wm_up = WaitFor(
        [] { return RunProgramOutput({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                    std::string::npos; },
        10s, 100ms);
    if (!wm_up) error_ = "openbox did not start";
  }
}

// Stops in reverse order of starting, so clients go before the display and bus they use. Programs
// that were never started are still -1 and are skipped.
Desktop::~Desktop() {
  End(wm_);
  End(a11y_);
  End(bus_);
  End(xvfb_);
}

WidgetReader::WidgetReader(pid_t program, const std::string& log_path)
    : probe_({"/usr/bin/python3", E2E_PROBE_SCRIPT, std::to_string(program)}, log_path) {}

// One request line is answered by tab-separated records up to a line holding a single dot. Reading
// through to that dot keeps the next request from picking up leftovers of this answer.
std::vector<Widget> WidgetReader::Ask(const std::string& request) {
  std::vector<Widget> widgets;
  if (!probe_.WriteLine(request)) return widgets;
  while (auto line = probe_.ReadLine()) {
    if (*line == ".") break;
    const std::vector<std::string> f = Split(*line, '\t');
    Widget w;
    if (f.size() == 6) {  // a top-level window: role, name and extents
      w.role = f[0];
      w.name = f[1];
      w.x = std::atoi(f[2].c_str());
      w.y = std::atoi(f[3].c_str());
      w.width = std::atoi(f[4].c_str());
      w.height = std::atoi(f[5].c_str());
    } else if (f.size() == 11) {
      // A control: three text fields, three numbers that may be empty, the focus flag, then the
      // extents.
      w.role = f[0];
      w.name = f[1];
      w.text = f[2];
      w.value = Number(f[3]);
      w.minimum = Number(f[4]);
      w.maximum = Number(f[5]);
      w.focused = f[6] == "1";
      w.x = std::atoi(f[7].c_str());
      w.y = std::atoi(f[8].c_str());
      w.width = std::atoi(f[9].c_str());
      w.height = std::atoi(f[10].c_str());
    } else {
      continue;
    }
    widgets.push_back(std::move(w));
  }
  return widgets;
}

std::vector<Widget> WidgetReader::TopLevels() { return Ask("windows"); }
std::vector<Widget> WidgetReader::MainWindowControls() { return Ask("controls"); }
std::optional<Widget> WidgetReader::Focused() {
  std::vector<Widget> w = Ask("focus");
  if (w.empty()) return std::nullopt;
  return w.front();
}

void MoveMouse(int x, int y) {
  // Not xdotool's --sync: it waits for a motion, and a move to where the
  // pointer already is makes none.
  RunProgram({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
  // The trailing space ends the y value: without it, a wait for "y:20" would also accept "y:200".
  // rfind with position 0 tests for a prefix.
  const std::string there = "x:" + std::to_string(x) + " y:" + std::to_string(y) + " ";
  WaitFor([&] { return RunProgramOutput({"xdotool", "getmouselocation"}).rfind(there, 0) == 0; }, 5s, 10ms);
}
void Click(int x, int y) {
  MoveMouse(x, y);
  RunProgram({"xdotool", "click", "1"});
}
void PressButton() { RunProgram({"xdotool", "mousedown", "1"}); }
void ReleaseButton() { RunProgram({"xdotool", "mouseup", "1"}); }
void Key(const std::string& keysym) { RunProgram({"xdotool", "key", "--clearmodifiers", keysym}); }
void Type(const std::string& text) { RunProgram({"xdotool", "type", "--delay", "8", text}); }

std::vector<std::string> VisibleWindows(pid_t pid) {
  std::vector<std::string> ids;
  std::istringstream in(RunProgramOutput({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}));
  for (std::string id; std::getline(in, id);)
    if (!id.empty()) ids.push_back(id);
  return ids;
}

std::optional<std::pair<int, int>> ClientOrigin(const std::string& window) {
  int status = -1;
  const std::string info = RunProgramOutput({"xwininfo", "-id", window}, &status);
  const size_t x = info.find("Absolute upper-left X:");
  const size_t y = info.find("Absolute upper-left Y:");
  if (status != 0 || x == std::string::npos || y == std::string::npos) return std::nullopt;
  // Both labels are 22 characters long, so this lands just past the colon, and atoi skips the
  // blanks: "Absolute upper-left X:  312" gives 312.
  return std::make_pair(std::atoi(info.c_str() + x + 22), std::atoi(info.c_str() + y + 22));
}

bool Screenshot(const std::string& window, const std::string& png_path) {
  return RunProgram({"import", "-window", window, png_path}) == 0;
}

}  // namespace e2e
