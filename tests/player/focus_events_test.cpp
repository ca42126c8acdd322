// Focus gained (-7) and lost (-8) reach the handlers bound to them on a real
// edit box and a real button, in the order the focus moves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

#include "core/library.h"
#include "dragdrop/library.h"
#include "multimedia/library.h"
#include "runtime/description_format.h"
#include "runtime/host.h"
#include "runtime/program.h"

namespace {

// Builds a two-control window description in memory, hands it to the runtime through a program
// header, and moves the focus with real Tab keys. Each binding pairs an event number with an index
// into the handler table, and each handler appends one line to a shared log, so the log keeps the
// order in which the events arrived. The libraries and the header have to be in place before the
// start window is loaded.
constexpr rt::FormId kForm = 0x52010001;
constexpr rt::UnitId kEditBox = 0x16010002;
constexpr rt::UnitId kButton = 0x16010003;

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
void EditGained(const uintptr_t*, int32_t) { Log().push_back("edit gained"); }
void EditLost(const uintptr_t*, int32_t) { Log().push_back("edit lost"); }
void ButtonGained(const uintptr_t*, int32_t) { Log().push_back("button gained"); }
void ButtonLost(const uintptr_t*, int32_t) { Log().push_back("button lost"); }

rt::fmt::UnitRecord Control(uint32_t type, int32_t left, std::vector<rt::fmt::Binding> bindings,
                            rt::fmt::ByteVec block = {}) {
  rt::fmt::UnitRecord r;
  r.type = type;
  r.left = left;
  r.top = 8;
  r.width = 60;
  r.height = 24;
  r.flags = 5;
  r.bindings = std::move(bindings);
  r.block = std::move(block);
  return r;
}

TEST(FocusEvents, BoundHandlersRunAsTheFocusMoves) {
  rt::fmt::UnitRecord window;
  window.type = 0x00010001;
  window.width = 200;
  window.height = 100;
  window.flags = 1;
  const rt::fmt::ByteVec caption = rt::fmt::Bytes().Word(1).Word(0).Word(1).Word(1).Word(0).Word(0).Counted("OK").Take();
  // In each binding the second number picks the handler: {-7, 2} on the button runs handlers[2],
  // ButtonGained. The button is listed before the edit box, yet the expected log starts with the
  // edit box, so a first focus that merely followed the unit order would fail the test.
  const rt::fmt::ByteVec description = rt::fmt::EncodeDescription({{
      .form = kForm,
      .units = {{0x06010000, window.Encode()},
                {kButton, Control(0x0001000B, 80, {{-7, 2}, {-8, 3}}, caption).Encode()},
                {kEditBox, Control(0x00010005, 8, {{-7, 0}, {-8, 1}}).Encode()}},
  }});
  const rt::EventHandler handlers[] = {EditGained, EditLost, ButtonGained, ButtonLost};
  const rt::HandlerTable table = {handlers, 4};
  static const uint8_t pool[58] = {};
  rt::ProgramHeader header;
  header.program_kind = 3;
  header.code_base = &table;
  header.constant_pool = pool;
  header.constant_pool_size = sizeof pool;
  // The header holds a pointer into this vector, which must therefore stay alive and unchanged
  // until the shutdown.
  header.description = description.data();
  header.description_size = static_cast<uint32_t>(description.size());
  header.library_count = 3;
  header.libraries[0] = rt::kCoreLibraryId;
  header.libraries[1] = rt::kDragDropLibraryId;
  header.libraries[2] = rt::kMultimediaLibraryId;
  header.library_table = header.libraries;

  rt::host::Reset();
  Log().clear();
  rt::host::RegisterLibrary(core::CoreLibrary());
  rt::host::RegisterLibrary(dragdrop::DragDropLibrary());
  rt::host::RegisterLibrary(multimedia::MultimediaLibrary());
  rt::host::SetProgram(&header);
  rt::NotifyRuntime(rt::kNotifyInitRuntime);
  rt::LoadStartWindow(kForm);

  // The first focus arrives through the event loop, with no key pressed. Without it there may be
  // no focus widget to send Tab to, so the test stops here.
  ASSERT_TRUE(QTest::qWaitFor([] { return !Log().empty(); }, 3000)) << "no focus event reached a handler";
  // This Tab gives "edit lost" and "button gained"; the next wraps round, giving "button lost" and
  // "edit gained".
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCoreApplication::processEvents();
  const std::vector<std::string> expected = {"edit gained", "edit lost", "button gained", "button lost",
                                             "edit gained"};
  EXPECT_EQ(Log(), expected);
  // The edit box still has the focus here, so tearing it down could add one more "edit lost"; the
  // unchanged log shows that it does not.
  rt::host::Shutdown();
  EXPECT_EQ(Log(), expected) << "no handler runs from the start of the shutdown";
}

}  // namespace
