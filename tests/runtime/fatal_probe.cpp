// A small program that ends in a fatal runtime error of the kind its first
// argument names; the tests run it as a child and look at how it ended.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "test_library.h"

namespace {

using rt::fmt::Bytes;
using testlib::ControlRecord;
using testlib::WindowRecord;

// Builds an encoded description for one scenario, starts the runtime on it, registers an exit
// routine, loads the start window and enters the message loop. Scenarios spoil the description
// bytes, the program kind or the header's library table, while "unknown-unit" waits for the loop
// and then raises an event for a unit the window lacks. Markers printed on stdout tell the parent
// process how far the run got. The box watcher is started before the runtime, so that it is
// already ticking when a box comes up.
constexpr rt::FormId kForm = 0x52010001;

// Flushed at once: as a child this program writes to a pipe, and text still in the buffer is lost
// when the process traps, which would hide that a handler ran.
void Handler(const uintptr_t*, int32_t) {
  std::printf("handler ran\n");
  std::fflush(stdout);
}
void Exit() {
  std::printf("exit routine ran\n");
  std::fflush(stdout);
}

rt::fmt::ByteVec Window(uint32_t form, rt::fmt::ByteVec window_block = {}, int32_t handler_ref = 0,
                        uint32_t control_type = testlib::kFacedType) {
  rt::fmt::UnitRecord box = ControlRecord(control_type, 5);
  // The handler table has one entry, so 0 is the valid index and the 5 of "bad-handler" lies
  // outside it.
  box.bindings = {{0, handler_ref}};
  return rt::fmt::EncodeDescription(
      {{.form = form,
        .units = {{0x06010000, WindowRecord(std::move(window_block)).Encode()}, {0x16010002, box.Encode()}}}});
}

rt::fmt::ByteVec Describe(const std::string& scenario, const char* arg) {
  // The only window has id 0x52010002 while main loads 0x52010001, so the look-up finds nothing.
  if (scenario == "no-window" || scenario == "kind2") return Window(0x52010002);
  if (scenario == "version7") return Window(kForm, Bytes().Word(7).Take());
  if (scenario == "short-block") return Window(kForm, Bytes().Word(6).Int(2).Take());
  if (scenario == "bad-handler") return Window(kForm, {}, 5);
  if (scenario == "missing-type") return Window(kForm, {}, 0, 0x00010040);
  if (scenario == "cut") {
    rt::fmt::ByteVec full = Window(kForm);
    // Without a second argument main passes "0", which leaves no bytes at all; a length above the
    // full size would add zero bytes instead of cutting.
    full.resize(std::strtoul(arg, nullptr, 10));
    return full;
  }
  return Window(kForm);  // "unknown-unit", "ok"
}

// While the error box is up: its icon, and how many other windows are shown.
void WatchForTheErrorBox(QApplication& app) {
  auto* watch = new QTimer(&app);
  QObject::connect(watch, &QTimer::timeout, [watch] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    // Stopped at the first sighting, so the line is printed once however long the box stays up.
    watch->stop();
    int others = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != box && w->isVisible()) ++others;
    std::printf("box up: icon=%s other windows shown=%d\n",
                box->icon() == QMessageBox::Critical ? "critical" : "other", others);
    std::fflush(stdout);
  });
  watch->start(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string scenario = argc > 1 ? argv[1] : "ok";
  if (scenario == "size") {
    // Printed before anything else starts, so stdout holds just the number that the parent parses
    // as the upper bound of its cuts.
    std::printf("%zu\n", Window(kForm).size());
    return 0;
  }
  WatchForTheErrorBox(app);
  testlib::Program program(Describe(scenario, argc > 2 ? argv[2] : "0"), {Handler},
                           scenario == "kind2" ? 2u : 3u);
  // Faults of the header's library table.
  if (scenario == "no-library-table") program.header.library_table = nullptr;
  if (scenario == "unnamed-library") program.header.libraries[1] = nullptr;
  if (scenario == "unknown-library") program.header.libraries[2] = "nosuchlib";
  testlib::Start(program);
  rt::NotifyRuntime(rt::kNotifyRegisterExitRoutine, reinterpret_cast<uintptr_t>(&Exit));
  rt::LoadStartWindow(kForm);
  const rt::RuntimeServices* services = testlib::Created().at(0).services;
  if (scenario == "unknown-unit") {
    // Events that keep coming while the box is shown must reach no handler.
    auto* ticker = new QTimer(&app);
    QObject::connect(ticker, &QTimer::timeout, [services] { services->raise_event(kForm, 0x16010002, 0, 0, nullptr); });
    // The ticker starts before the faulty raise, because that call does not come back and the
    // ticks must go on while the box is up.
    QTimer::singleShot(0, [services, ticker] {
      ticker->start(1);
      services->raise_event(kForm, 0x16010099, 0, 0, nullptr);
    });
  } else {
    // RunMessageLoop blocks until the windows are closed, so the close has to be queued before it
    // is entered.
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->close();
    });
  }
  rt::RunMessageLoop();
  std::printf("loop ended\n");
  return rt::host::Shutdown();
}
