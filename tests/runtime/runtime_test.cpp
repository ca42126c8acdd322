// The runtime with real widgets: heap, exit routines, libraries, loading a
// window, common properties, event dispatch and commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include "test_library.h"

namespace {

using rt::fmt::UnitEntry;
using testlib::ControlRecord;
using testlib::WindowRecord;

// Each test encodes a small description, starts the runtime on it with the test library and then
// checks what that library noted in its log and its list of created units. Handlers are plain
// functions, so they report through the static lists behind Calls and LastArgs. Units and their
// widgets exist only after LoadStartWindow; property calls before it are answered from the
// records. The log, the created units and the host are state shared by the whole process, which is
// why every test starts the runtime anew and the fixture resets it afterwards.
constexpr rt::FormId kForm = 0x52010001;

std::vector<int>& Calls() {
  static std::vector<int> calls;
  return calls;
}
std::vector<uintptr_t>& LastArgs() {
  static std::vector<uintptr_t> args;
  return args;
}
void First(const uintptr_t* args, int32_t argc) {
  Calls().push_back(0);
  // Copies the argument words themselves, not what they point at, so a pointer among them is good
  // only as long as its target.
  LastArgs().assign(args, args + argc);
}
void Second(const uintptr_t*, int32_t) { Calls().push_back(1); }

rt::fmt::ByteVec Describe(std::vector<UnitEntry> units) {
  return rt::fmt::EncodeDescription({{.form = kForm, .units = std::move(units)}});
}

class RuntimeTest : public testing::Test {
 protected:
  void SetUp() override {
    Calls().clear();
    rt::host::SetErrorBoxAutoDismiss(1);  // an unexpected fatal error ends the run at once
  }
  // Runs even when an ASSERT ends a test early, and some tests never call Shutdown themselves, so
  // this is what keeps one test's program out of the next.
  void TearDown() override { rt::host::Reset(); }
};

TEST_F(RuntimeTest, FreeMemoryIgnoresNullAndEveryPoolAddress) {
  testlib::Program program(Describe({{0x06010000, WindowRecord().Encode()}}));
  testlib::Start(program);
  // Taken after the start, so blocks that the start itself allocates do not count.
  const size_t before = rt::host::LiveBlocks();
  rt::FreeMemory(nullptr);
  // Tries every byte of the pool and not just the start of each text, so the runtime has to
  // recognise pool memory by its address range.
  for (size_t i = 0; i < program.pool.size(); ++i) rt::FreeMemory(program.pool.data() + i);
  rt::FreeMemory(program.pool.data());  // again: nothing was released
  EXPECT_EQ(rt::host::LiveBlocks(), before);
  // A heap text is released.
  rt::WriteControlProperty(kForm, 0x06010000, 4, -1, rt::TextValue("tag"));
  // Reading a text property makes a new heap block that the caller must free. The count goes up by
  // exactly one, so the tag that the write stored is not among the live blocks.
  char* copy = rt::AsText(rt::ReadControlProperty(kForm, 0x06010000, 4, -1));
  EXPECT_EQ(rt::host::LiveBlocks(), before + 1);
  rt::FreeMemory(copy);
  EXPECT_EQ(rt::host::LiveBlocks(), before);
}

TEST_F(RuntimeTest, ExitRoutinesRunOnceInOrderBeforeLibrariesEnd) {
  // Static, so that the lambdas below can name it without a capture; with a capture they could not
  // become plain function pointers.
  static std::vector<std::string>* log = &testlib::Log();
  testlib::Program program(Describe({}));
  testlib::Start(program);
  auto a = +[] { log->push_back("exit a"); };
  auto b = +[] { log->push_back("exit b"); };
  rt::NotifyRuntime(rt::kNotifyRegisterExitRoutine, reinterpret_cast<uintptr_t>(a));
  rt::NotifyRuntime(rt::kNotifyRegisterExitRoutine, reinterpret_cast<uintptr_t>(b));
  // The repeated registration is dropped: the routine runs once, at its first place.
  rt::NotifyRuntime(rt::kNotifyRegisterExitRoutine, reinterpret_cast<uintptr_t>(a));
  EXPECT_EQ(rt::host::Shutdown(), 0);
  EXPECT_EQ(rt::host::Shutdown(), 0);  // the second run finds empty lists
  EXPECT_EQ(testlib::Log(), (std::vector<std::string>{"start core", "start dragdrop", "start multimedia",
                                                      "exit a", "exit b", "end core", "end dragdrop",
                                                      "end multimedia"}));
}

TEST_F(RuntimeTest, RunMessageLoopWithoutAWindowReturnsAtOnce) {
  testlib::Program program(Describe({}));
  testlib::Start(program);
  bool loop_ran = false;
  // Any event loop that is entered would fire this timer at once and end with 7, so a false
  // loop_ran proves that none was.
  QTimer::singleShot(0, [&] {
    loop_ran = true;
    QCoreApplication::exit(7);
  });
  rt::RunMessageLoop();
  EXPECT_FALSE(loop_ran);
  EXPECT_EQ(rt::host::Shutdown(), 0);
  // The waiting callback refers to the local loop_ran, so it has to run while this function is
  // still active.
  QCoreApplication::processEvents();  // let the timer go before the next test
}

TEST_F(RuntimeTest, OptionalModuleSlotsFindNothingAndNeverRelease) {
  static int loads = 0, releases = 0;
  // Statics keep their values when the test is repeated in one process, so they are cleared here.
  loads = releases = 0;
  auto load = +[](const char*) -> uintptr_t {
    ++loads;
    return 0;
  };
  auto release = +[] { ++releases; };
  testlib::Program program(Describe({}));
  // The start is spelled out step by step so that a slot can get its routines before the runtime
  // is initialised.
  rt::host::Reset();
  testlib::RegisterAll();
  rt::host::InstallModuleSlot(rt::host::ModuleSlot::kDatabaseProvider, load, load, release);
  rt::host::SetProgram(&program.header);
  rt::NotifyRuntime(rt::kNotifyInitRuntime);
  for (auto slot : {rt::host::ModuleSlot::kPlayer, rt::host::ModuleSlot::kDatabaseProvider,
                    rt::host::ModuleSlot::kSpare}) {
    EXPECT_EQ(rt::host::LookUpModuleRoutine(slot, "OpenDatabase"), 0u);
    EXPECT_EQ(rt::host::LookUpModuleRoutine(slot, "GetTabList"), 0u);
  }
  EXPECT_EQ(loads, 3);  // once per slot
  rt::host::InstallModuleSlot(rt::host::ModuleSlot::kPlayer, load, load, release);
  rt::host::Shutdown();
  // Every load gave 0, so there is no module to release, not even at the shutdown.
  EXPECT_EQ(releases, 0);
}

TEST_F(RuntimeTest, CreationOrderHiddenRuleAndCommonProperties) {
  rt::fmt::UnitRecord hidden = ControlRecord(testlib::kNoFaceType, 5);  // flags 5, but no face
  // Flags 3 contains the 2 that disables a unit, which flags 5 does not; the unit with flags 0
  // below stays hidden.
  rt::fmt::UnitRecord disabled = ControlRecord(testlib::kFacedType, 3);
  disabled.tag = "tagged";
  rt::fmt::MenuItemRecord menu;
  testlib::Program program(Describe({{0x06010000, WindowRecord().Encode()},
                                     {0x16010005, hidden.Encode()},
                                     {0x26010009, menu.Encode()},
                                     {0x16010004, disabled.Encode()},
                                     {0x16010003, ControlRecord(testlib::kFacedType, 0).Encode()},
                                     {0x16010002, ControlRecord(testlib::kFacedType, 5).Encode()}}));
  testlib::Start(program);
  // Before the units exist the record answers.
  EXPECT_EQ(rt::LowInt(rt::ReadControlProperty(kForm, 0x16010004, 0, -1)), 4);
  EXPECT_EQ(rt::LowInt(rt::ReadControlProperty(kForm, 0x16010004, 6, -1)), 1);
  // Property 5 is visibility, and the record already applies the no-face rule: flags 5 still reads
  // as 0.
  EXPECT_EQ(rt::LowInt(rt::ReadControlProperty(kForm, 0x16010005, 5, -1)), 0);
  rt::LoadStartWindow(kForm);
  std::vector<std::string> creates;
  for (const auto& line : testlib::Log())
    if (line.rfind("create ", 0) == 0) creates.push_back(line.substr(7));
  // Six units are stored and five created: the window comes before its controls, and the menu item
  // 0x26010009 does not go through a create routine.
  EXPECT_EQ(creates, (std::vector<std::string>{"06010000", "16010002", "16010003", "16010004", "16010005"}));
  // Listed in creation order, so index 3 is 0x16010004 and index 4 is 0x16010005.
  const auto& created = testlib::Created();
  ASSERT_EQ(created.size(), 5u);
  EXPECT_FALSE(created[4].visible);  // the no-face unit, despite flags 5
  EXPECT_FALSE(created[4].disabled);
  EXPECT_TRUE(created[4].tab_stop);
  EXPECT_TRUE(created[3].disabled);
  EXPECT_EQ(created[1].parent, created[2].parent);
  ASSERT_NE(created[1].parent, nullptr);
  auto* face = created[1].parent;
  // The controls share the window's face as parent, and each widget's object name is its unit id
  // in hex.
  auto* no_face = face->findChild<QWidget*>("16010005");
  ASSERT_NE(no_face, nullptr);
  // isHidden tells the widget's own state, whereas isVisible would also depend on its parents
  // being shown.
  EXPECT_TRUE(no_face->isHidden());
  EXPECT_TRUE(face->findChild<QWidget*>("16010003")->isHidden());
  EXPECT_FALSE(face->findChild<QWidget*>("16010002")->isHidden());
  EXPECT_TRUE(face->isVisible());
  // After: the live widget answers; the tag still comes from the record.
  face->findChild<QWidget*>("16010002")->move(11, 12);
  // The widget was moved behind the runtime's back, so 11 can only come from the widget itself.
  EXPECT_EQ(rt::LowInt(rt::ReadControlProperty(kForm, 0x16010002, 0, -1)), 11);
  EXPECT_EQ(rt::LowInt(rt::ReadControlProperty(kForm, 0x16010002, 5, -1)), 1);
  EXPECT_EQ(rt::LowInt(rt::ReadControlProperty(kForm, 0x16010005, 5, -1)), 0);
  char* tag = rt::AsText(rt::ReadControlProperty(kForm, 0x16010004, 4, -1));
  ASSERT_NE(tag, nullptr);
  EXPECT_STREQ(tag, "tagged");
  rt::FreeMemory(tag);
  EXPECT_EQ(rt::ReadControlProperty(kForm, 0x16010002, 4, -1), 0u);  // empty text reads as null
  rt::WriteControlProperty(kForm, 0x16010003, 5, -1, rt::IntValue(1));
  EXPECT_FALSE(face->findChild<QWidget*>("16010003")->isHidden());
  // Own properties from 8 on.
  rt::WriteControlProperty(kForm, 0x16010002, 8, -1, rt::IntValue(-4));
  EXPECT_EQ(rt::LowInt(rt::ReadControlProperty(kForm, 0x16010002, 8, -1)), -4);
  EXPECT_EQ(rt::ReadControlProperty(kForm, 0x16010002, 9, -1), 0u);
}

// Captures the services the runtime hands a create routine.
const rt::RuntimeServices* ServicesOf(size_t unit) { return testlib::Created().at(unit).services; }

TEST_F(RuntimeTest, EventsReachTheFirstBindingAndArgumentsPassThrough) {
  rt::fmt::UnitRecord drop = ControlRecord(testlib::kDropType, 0);
  drop.bindings = {{3, 0}, {3, 1}, {1, -1}, {0, 1}};
  testlib::Program program(Describe({{0x06010000, WindowRecord().Encode()}, {0x16010016, drop.Encode()}}),
                           {First, Second});
  testlib::Start(program);
  rt::LoadStartWindow(kForm);
  const rt::RuntimeServices* services = ServicesOf(0);
  char* text = services->alloc_text("a.mp3", 5);
  // The argument goes by reference: the handler receives the address of this variable, through
  // which it could replace the text, and not the text itself.
  uintptr_t variable = reinterpret_cast<uintptr_t>(text);
  rt::EventArgRecord arg{reinterpret_cast<uintptr_t>(&variable), rt::kValueText, rt::kArgByReference};
  services->raise_event(kForm, 0x16010016, 3, 1, &arg);
  services->raise_event(kForm, 0x16010016, 1, 0, nullptr);  // -1: nothing runs
  services->raise_event(kForm, 0x16010016, 0, 0, nullptr);
  services->raise_event(kForm, 0x16010016, 9, 0, nullptr);  // unbound
  // Four raises make two calls: event 3 runs First although Second is bound to it too, and event 0
  // runs Second.
  EXPECT_EQ(Calls(), (std::vector<int>{0, 1}));
  // Still the argument of event 3: Second ran later but leaves LastArgs alone.
  ASSERT_EQ(LastArgs().size(), 1u);
  EXPECT_EQ(*reinterpret_cast<uintptr_t*>(LastArgs()[0]), variable);
  rt::FreeMemory(text);
  // From the start of the shutdown no handler runs.
  Calls().clear();
  rt::host::Shutdown();
  services->raise_event(kForm, 0x16010016, 3, 1, &arg);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(RuntimeTest, NoHandlerRunsWhileUnitsAreCreated) {
  rt::fmt::UnitRecord box = ControlRecord(testlib::kFacedType, 5);
  box.bindings = {{0, 0}};
  testlib::Program program(Describe({{0x06010000, WindowRecord().Encode()}, {0x16010002, box.Encode()}}),
                           {First});
  testlib::Start(program);
  // A switch shared by the whole process, so it is turned off again right after the load;
  // otherwise later tests would raise events while creating units.
  testlib::RaiseDuringCreate() = true;
  rt::LoadStartWindow(kForm);
  testlib::RaiseDuringCreate() = false;
  EXPECT_TRUE(Calls().empty());
  // After the load an event does reach the handler, so the silence before came from the loading
  // and not from a wrong binding.
  ServicesOf(1)->raise_event(kForm, 0x16010002, 0, 0, nullptr);
  EXPECT_EQ(Calls(), (std::vector<int>{0}));
}

TEST_F(RuntimeTest, ClosingTheLastWindowDestroysItsUnitsAndPostsQuit) {
  testlib::Program program(Describe({{0x06010000, WindowRecord().Encode()},
                                     {0x16010003, ControlRecord(testlib::kFacedType, 5).Encode()},
                                     {0x16010002, ControlRecord(testlib::kFacedType, 5).Encode()}}));
  testlib::Start(program);
  rt::LoadStartWindow(kForm);
  QWidget* face = testlib::Created()[1].parent;
  // RunMessageLoop blocks until the window is gone, so the close is queued first. With the face as
  // context object the timer is dropped if the widget dies before it fires.
  QTimer::singleShot(0, face, [face] { face->close(); });
  rt::RunMessageLoop();
  EXPECT_EQ(rt::host::LiveWindows(), 0u);
  const auto& log = testlib::Log();
  // Controls go first, the last created first, then the window.
  std::vector<std::string> destroys;
  for (const auto& line : log)
    if (line.rfind("destroy ", 0) == 0) destroys.push_back(line.substr(8));
  // 0x16010002 was created before 0x16010003, so it is destroyed after it.
  EXPECT_EQ(destroys, (std::vector<std::string>{"16010003", "16010002"}));
  EXPECT_EQ(rt::host::Shutdown(), 0);
}

TEST_F(RuntimeTest, CommandsGetAZeroedResultAndTheirLibrary) {
  testlib::Program program(Describe({}));
  testlib::Start(program);
  const rt::ValueRecord args[] = {rt::IntArg(41)};
  rt::ValueRecord r = rt::CallCoreCommand(0, 1, args);
  EXPECT_EQ(r.value, 0u);
  EXPECT_EQ(r.type, rt::kValueAbsent);
  // The line is written by the command itself, so the result record was already zero when the
  // command received it, not cleared afterwards.
  EXPECT_EQ(testlib::Log().back(), "command argc 1 result 0/0");
  r = rt::CallLibraryCommand(1, 2, 1, args);
  // The argument 41 comes back as 42 together with a type, so the result was filled in by the
  // command.
  EXPECT_EQ(r.value, 42u);
  EXPECT_EQ(r.type, rt::kValueInt);
}

}  // namespace
