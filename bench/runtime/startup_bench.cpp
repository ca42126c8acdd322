// Start-up to the window shown: in-process (runtime start, description read,
// window and controls created and shown, offscreen) and as a whole process
// under Xvfb (spawn to the window mapped on the X server).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/platform.h"
#include "player/program.h"
#include "runtime/host.h"

// After Qt: Xlib defines names Qt uses.
#include <X11/Xlib.h>

extern char** environ;

namespace {

void StartRuntime() {
  app::InstallPlatform();
  rt::NotifyRuntime(rt::kNotifyInitRuntime);
}

void BM_InProcessStartUpToWindowShown(benchmark::State& state) {
  for (auto _ : state) {
    StartRuntime();
    rt::LoadStartWindow(player::kMainWindow);
    // Delivers the events that showing the window queued, so that work counts in the measured
    // time; taking the window down again does not.
    QApplication::processEvents();
    state.PauseTiming();
    rt::host::Reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InProcessStartUpToWindowShown)->Unit(benchmark::kMillisecond);

std::string g_display;
pid_t g_xvfb = 0;

// Tries up to 20 display numbers from 300 to 899, derived from the process id so that concurrent
// runs seldom meet: with id 1000 the first is 300 + 1000 % 600 = 700, the second 300 + 1037 % 600
// = 737. On success g_display and g_xvfb are both set; otherwise both keep their empty values.
bool StartXvfb() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::string display = ":" + std::to_string(300 + (getpid() + attempt * 37) % 600);
    pid_t pid = fork();
    if (pid == 0) {
      execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1366x768x24", "-nolisten", "tcp", nullptr);
      // Reached only when Xvfb cannot be executed; _exit ends the forked child without running the
      // parent's exit handlers.
      _exit(127);
    }
    // Waits up to 50 times 100 ms, about 5 s, for the server to accept a connection.
    for (int i = 0; i < 50; ++i) {
      usleep(100000);
      if (Display* d = XOpenDisplay(display.c_str())) {
        XCloseDisplay(d);
        g_display = display;
        g_xvfb = pid;
        return true;
      }
      if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  return false;
}

void BM_ProcessStartUpToWindowMapped(benchmark::State& state) {
  if (g_display.empty()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  Display* x = XOpenDisplay(g_display.c_str());
  // Without this mask on the root window the X server would not report top-level windows being
  // mapped.
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  const std::string display_var = "DISPLAY=" + g_display;
  for (auto _ : state) {
    std::vector<std::string> env_strings = {display_var, "ZORVAK_AUDIO_SINK=fakesink sync=true"};
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string var = *e;
      // The inherited values are dropped because main sets QT_QPA_PLATFORM, to offscreen by
      // default, and a child that took it over would map no window on Xvfb.
      if (var.rfind("DISPLAY=", 0) != 0 && var.rfind("QT_QPA_PLATFORM=", 0) != 0) env_strings.push_back(var);
    }
    std::vector<char*> env;
    for (auto& s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(ZORVAK_PROGRAM), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, ZORVAK_PROGRAM, nullptr, nullptr, argv, env.data()) != 0) {
      state.SkipWithError("spawn failed");
      break;
    }
    bool mapped = false;
    while (!mapped) {
      XEvent ev;
      XNextEvent(x, &ev);
      if (ev.type != MapNotify) continue;
      XWindowAttributes attr;
      // The main window is the one mapped at the program's outer size.
      if (XGetWindowAttributes(x, ev.xmap.window, &attr) && attr.width == 380 && attr.height == 250) mapped = true;
    }
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    // Throws away events still queued from the ended window, so the next iteration does not read
    // them as its own.
    XSync(x, True);
  }
  XCloseDisplay(x);
}
BENCHMARK(BM_ProcessStartUpToWindowMapped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication is constructed, which is when Qt picks its platform plugin.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("ZORVAK_AUDIO_SINK", "fakesink sync=true");
  QApplication app(argc, argv);
  StartXvfb();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_xvfb != 0) {
    kill(g_xvfb, SIGTERM);
    waitpid(g_xvfb, nullptr, 0);
  }
  return 0;
}
