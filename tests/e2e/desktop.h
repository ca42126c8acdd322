// A private X desktop for a test: an Xvfb display, a session bus with the
// accessibility bus on it, optionally a window manager; real X input through
// xdotool and a reader of the widgets over accessibility.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;

// Polls `condition` until it holds or `timeout` has passed; true when it held.
template <class Condition>
bool WaitFor(Condition&& condition, std::chrono::milliseconds timeout,
             std::chrono::milliseconds step = std::chrono::milliseconds(40)) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
}

// A child process with its stdin and stdout on pipes; stderr goes to a log.
class PipedProgram {
 public:
  PipedProgram(const std::vector<std::string>& argv, const std::string& log_path);
  ~PipedProgram();
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool WriteLine(const std::string& line);
  // One line of output without its newline; nothing at end of output.
  std::optional<std::string> ReadLine();
  // Ends the process (SIGTERM) and gives its exit status.
  int Stop();

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  FILE* out_ = nullptr;
};

class Desktop {
 public:
  // Starts Xvfb at 1366x768x24 on a display it picks itself, a session bus and
  // the accessibility bus, and openbox when `window_manager` is set; puts
  // DISPLAY and the bus address into this process's environment for children.
  Desktop(const std::string& dir, bool window_manager);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& display() const { return display_; }

 private:
  void Start(const std::string& dir, bool window_manager);
  std::string error_;
  std::string display_;
  pid_t xvfb_ = -1, bus_ = -1, a11y_ = -1, wm_ = -1;
};

// What accessibility tells of one widget; value fields are NaN where absent.
struct Widget {
  std::string role, name, text;
  double value = 0, minimum = 0, maximum = 0;
  bool focused = false;
  int x = -1, y = -1, width = -1, height = -1;
};

// Reads the widgets of one process through the accessibility bus.
class WidgetReader {
 public:
  WidgetReader(pid_t program, const std::string& log_path);
  std::vector<Widget> TopLevels();
  std::vector<Widget> MainWindowControls();
  std::optional<Widget> Focused();

 private:
  std::vector<Widget> Ask(const std::string& request);
  PipedProgram probe_;
};

// Real X input, as a user gives it.
void MoveMouse(int x, int y);
void Click(int x, int y);
void PressButton();
void ReleaseButton();
void Key(const std::string& keysym);
void Type(const std::string& text);

// X windows: the visible top-levels of a process, the screen position of a
// window's client area, a PNG of it.
std::vector<std::string> VisibleWindows(pid_t pid);
std::optional<std::pair<int, int>> ClientOrigin(const std::string& window);
bool Screenshot(const std::string& window, const std::string& png_path);

}  // namespace e2e
