// Test component types and libraries.
#include "test_library.h"

#include <QLineEdit>
#include <QWidget>
#include <cstdio>

#include "window.h"

namespace testlib {
namespace {

// Supplies component types that record their creation and destruction, and the libraries that
// offer them, so that a test can compare what the runtime did with what it expected. The create
// routines append to Log and Created, function-local statics that live as long as the process and
// stay filled until the next Start. Start puts the runtime through its opening steps in a fixed
// order: reset, clear both records, register the libraries, set the program, notify. Program
// gathers the buffers that its header points into, so it has to outlive the runtime's use of that
// header.
class TestUnit : public rt::Unit {
 public:
  TestUnit(uint32_t id, QWidget* w) : id_(id), widget_(w) {}
  ~TestUnit() override {
    // The unit owns its widget through a raw pointer, while Qt also deletes children with their
    // parent. The unit must therefore go before the parent widget does, or this delete would hit a
    // dangling pointer.
    Log().push_back("destroy " + Hex(id_));
    delete widget_;
  }
  QWidget* widget() override { return widget_; }
  bool ReadProperty(int32_t own, int32_t, uint64_t& value) override {
    // False tells the caller that this index is not handled, and leaves value untouched.
    if (own != 0) return false;
    value = rt::IntValue(own0_);
    return true;
  }
  bool WriteProperty(int32_t own, int32_t, uint64_t value) override {
    if (own != 0) return false;
    own0_ = rt::LowInt(value);
    return true;
  }

 private:
  uint32_t id_;
  QWidget* widget_;
  int32_t own0_ = 0;
};

rt::Unit* CreateFaced(const rt::CreateArgs& args) {
  Log().push_back("create " + Hex(args.unit));
  // At this point the create line is logged, but Created has no entry, no widget exists and the
  // unit has not been returned. A handler run from here meets a half-made unit.
  if (RaiseDuringCreate()) args.services->raise_event(args.form, args.unit, 0, 0, nullptr);
  Created().push_back(args);
  auto* edit = new QLineEdit(args.parent);
  edit->setObjectName(QString::fromStdString(Hex(args.unit)));
  edit->setGeometry(args.left, args.top, args.width, args.height);
  edit->setEnabled(!args.disabled);
  return new TestUnit(args.unit, edit);
}

rt::Unit* CreateNoFace(const rt::CreateArgs& args) {
  Log().push_back("create " + Hex(args.unit));
  Created().push_back(args);
  auto* w = new QWidget(args.parent);
  w->setObjectName(QString::fromStdString(Hex(args.unit)));
  // StrongFocus lets the widget take focus by Tab and by click, so a test that finds it skipped is
  // not merely seeing a widget that refuses focus.
  w->setFocusPolicy(Qt::StrongFocus);
  return new TestUnit(args.unit, w);
}

rt::Unit* CreateWindow(const rt::CreateArgs& args) {
  Log().push_back("create " + Hex(args.unit));
  Created().push_back(args);
  return core::CreateWindowUnit(args);
}

constexpr uint32_t kFlags = rt::kTypeHasEvents;

// Later steps overwrite earlier ones, and the indexes in no_face must be below count, as nothing
// checks them. Types(32, {30, 31}, true) gives the window at 0, line edits at 1 to 29 and no-face
// types at 30 and 31.
std::vector<rt::DataTypeRecord> Types(int count, std::vector<int> no_face, bool with_window) {
  std::vector<rt::DataTypeRecord> types(static_cast<size_t>(count));
  for (auto& t : types) t = {"", "test", kFlags, CreateFaced};
  for (int i : no_face) types[static_cast<size_t>(i)] = {"", "test-noface", kFlags | rt::kTypeNoFace, CreateNoFace};
  if (with_window) types[0] = {"", "window", kFlags, CreateWindow};
  return types;
}

// Command 0 leaves its result alone, so a test sees what the runtime gave it.
void KeepResult(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord*) {
  Log().push_back("command argc " + std::to_string(argc) + " result " + std::to_string(result.value) + "/" +
                  std::to_string(result.type));
}
void Answer(rt::ValueRecord& result, int32_t, const rt::ValueRecord* args) {
  // Reads args[0] without looking at the count, so the command needs at least one argument; 41
  // gives 42.
  result = {args[0].value + 1, rt::kValueInt};
}
const rt::CommandRoutine kCommands[] = {KeepResult, Answer};

void Notify(const char* id, int32_t code) {
  Log().push_back(std::string(code == rt::kLibraryStart ? "start " : "end ") + id);
  std::printf("library %s %s\n", code == rt::kLibraryStart ? "start" : "end", id);
  std::fflush(stdout);
}

}  // namespace

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

bool& RaiseDuringCreate() {
  static bool raise = false;
  return raise;
}

std::vector<rt::CreateArgs>& Created() {
  static std::vector<rt::CreateArgs> created;
  return created;
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

const rt::LibraryRecord& Core() {
  // The record keeps only the pointer from data(), so the vector is static too and is built before
  // the record.
  static const auto types = Types(32, {30, 31}, true);
  static const rt::LibraryRecord lib = {"core", types.data(), 32, kCommands, 2,
                                        [](int32_t code, const rt::RuntimeServices*) { Notify("core", code); }};
  return lib;
}

const rt::LibraryRecord& DragDrop() {
  static const auto types = Types(1, {0}, false);
  static const rt::LibraryRecord lib = {"dragdrop", types.data(), 1, kCommands, 2,
                                        [](int32_t code, const rt::RuntimeServices*) { Notify("dragdrop", code); }};
  return lib;
}

const rt::LibraryRecord& Multimedia() {
  static const auto types = Types(6, {3, 5}, false);
  static const rt::LibraryRecord lib = {"multimedia", types.data(), 6, kCommands, 2,
                                        [](int32_t code, const rt::RuntimeServices*) { Notify("multimedia", code); }};
  return lib;
}

void RegisterAll() {
  rt::host::RegisterLibrary(Core());
  rt::host::RegisterLibrary(DragDrop());
  rt::host::RegisterLibrary(Multimedia());
}

Program::Program(rt::fmt::ByteVec bytes, std::vector<rt::EventHandler> handler_list, uint32_t kind)
    : description(std::move(bytes)), handlers(std::move(handler_list)) {
  // Pointers are taken from the members, after the arguments were moved into them; resizing one of
  // these vectors later would leave the header stale.
  table = {handlers.data(), static_cast<int32_t>(handlers.size())};
  header.program_kind = kind;
  header.identifier_counter = 0x1003b;
  header.code_base = &table;
  header.constant_pool = pool.data();
  header.constant_pool_size = static_cast<uint32_t>(pool.size());
  header.description = description.data();
  header.description_size = static_cast<uint32_t>(description.size());
  header.library_count = 3;
  header.libraries[0] = rt::kCoreLibraryId;
  header.libraries[1] = rt::kDragDropLibraryId;
  header.libraries[2] = rt::kMultimediaLibraryId;
  // This points into the header itself, so a copied header would still refer to the original's
  // array.
  header.library_table = header.libraries;
}

void Start(const Program& program) {
  rt::host::Reset();
  // Clearing after Reset keeps anything logged during the reset out of the new test's record.
  Log().clear();
  Created().clear();
  RegisterAll();
  rt::host::SetProgram(&program.header);
  rt::NotifyRuntime(rt::kNotifyInitRuntime);
}

rt::fmt::UnitRecord WindowRecord(rt::fmt::ByteVec block) {
  rt::fmt::UnitRecord r;
  // The low half counts types from 1, so this is index 0 of the library whose number is in the
  // high half.
  r.type = 0x00010001;
  r.width = 200;
  r.height = 100;
  r.flags = 1;
  r.block = std::move(block);
  return r;
}

rt::fmt::UnitRecord ControlRecord(uint32_t type, uint32_t flags, int32_t tab_order) {
  rt::fmt::UnitRecord r;
  r.type = type;
  r.left = 4;
  r.top = 8;
  r.width = 40;
  r.height = 20;
  r.flags = flags;
  r.tab_order = tab_order;
  return r;
}

}  // namespace testlib
