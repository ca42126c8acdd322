// Start-up, windows and their units, event dispatch, the message loop and the
// shutdown of the component runtime.
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/codes.h"
#include "state.h"

namespace rt {
namespace detail {

void Fatal(const std::string& message) { host::FatalError(message.c_str()); }

// Eight digits, the prefix and the end mark take 11 of the 16 bytes; 26 gives 0x0000001a.
std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", v);
  return buf;
}

namespace {

// The high half of the code is the library's place plus one, the low half the type's index plus
// one: 0x00020003 is type 2 of library 1. A half of zero wraps to 0xffffffff and fails the range
// test, giving null.
const DataTypeRecord* FindType(ComponentTypeCode code) {
  const auto& s = S();
  const uint32_t place = (code >> 16) - 1;
  const uint32_t index = (code & 0xffffu) - 1;
  if (place >= s.libraries.size() || s.libraries[place] == nullptr) return nullptr;
  const LibraryRecord* lib = s.libraries[place];
  if (index >= static_cast<uint32_t>(std::max(lib->type_count, 0))) return nullptr;
  return &lib->types[index];
}

// An unknown type has no flags set, so IsNoFace answers false for it.
uint32_t TypeFlags(ComponentTypeCode code) {
  const DataTypeRecord* t = FindType(code);
  return t != nullptr ? t->state_flags : 0;
}


// Finds the program's handler through the description and calls it at once, on the caller's stack.
// An event without a handler is dropped quietly; an unknown window or unit is fatal.
void RaiseEvent(FormId form, UnitId unit, int32_t event, int32_t argc, const EventArgRecord* args) {
  auto& s = S();
  // While LoadStartWindow builds a window its slots are partly empty, so events wait for no one
  // and are dropped, as they are during shutdown.
  if (s.shutting_down || s.reporting_fatal || s.creating) return;
  desc::Window* window = desc::FindWindow(s.description, form);
  if (window == nullptr) Fatal("An event was raised for window " + Hex(form) + ", which the description does not hold.");
  const int index = desc::FindUnit(*window, unit);
  if (index < 0) Fatal("An event was raised for unit " + Hex(unit) + ", which the description does not hold.");
  bool circular = false;
  EventHandler handler = desc::FindHandler(*window, index, event, circular);
  if (circular) Fatal("The binding links of unit " + Hex(unit) + " go round in a circle.");
  if (handler == nullptr) return;
  // The handler gets its own array of the argument values, so what it writes there does not reach
  // args. A negative argc counts as no arguments.
  std::vector<uintptr_t> values(static_cast<size_t>(std::max(argc, 0)));
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uintptr_t>(args[i].value);
  handler(values.data(), static_cast<int32_t>(values.size()));
}

// Focus gained and lost: shared by every unit with a face, raised by the runtime.
constexpr int32_t kEventFocusGained = -7;
constexpr int32_t kEventFocusLost = -8;

// Unit 0 stands for no owner, which is what the search returns when nothing matches.
struct FaceOwner {
  FormId form = 0;
  UnitId unit = 0;
};

// The control with a face that is w or holds it, the innermost first; the window's own unit is not one.
FaceOwner FindFaceOwner(QWidget* w) {
  // Tries the widget itself, then each parent in turn, against the units of all live windows.
  // Focus on an inner widget of a control thus resolves to that control. Starting at unit 1 leaves
  // the window out.
  for (; w != nullptr; w = w->parentWidget()) {
    for (LiveWindow& live : S().windows) {
      desc::Window* window = desc::FindWindow(S().description, live.form);
      if (window == nullptr) continue;
      for (size_t i = 1; i < live.units.size() && i < window->units.size(); ++i) {
        if (!live.units[i] || IsNoFace(window->units[i].record) || live.units[i]->widget() != w) continue;
        return {live.form, window->units[i].id};
      }
    }
  }
  return {};
}

// Compares owners, not widgets, so focus moving between parts of one control raises nothing.
// Otherwise the loss is raised before the gain.
void RaiseFocusEvents(QWidget* old_focus, QWidget* new_focus) {
  const FaceOwner lost = FindFaceOwner(old_focus);
  const FaceOwner gained = FindFaceOwner(new_focus);
  if (lost.unit == gained.unit && lost.form == gained.form) return;
  // Becomes null if the lost-focus handler causes the widget to be destroyed, which a plain
  // pointer would not show.
  const QPointer<QWidget> guard(new_focus);
  if (lost.unit != 0) RaiseEvent(lost.form, lost.unit, kEventFocusLost, 0, nullptr);
  if (gained.unit == 0 || guard.isNull()) return;
  // The first handler may have ended the window: the unit must still be there.
  const FaceOwner still = FindFaceOwner(guard.data());
  if (still.unit == gained.unit && still.form == gained.form)
    RaiseEvent(gained.form, gained.unit, kEventFocusGained, 0, nullptr);
}

char* ServiceAllocText(const char* text, size_t length) { return AllocText(text, length); }
void ServiceFree(void* block) { FreeMemory(block); }
[[noreturn]] void ServiceFatal(const char* message) { host::FatalError(message); }

// The low 32 bits of the reference hold the window and the high 32 the unit: 0x0000000200000001 is
// unit 2 of window 1. The result stays owned by the live window, and is null if the window is not
// loaded.
Unit* ServiceFindUnit(uint64_t unit_ref) {
  const auto form = static_cast<FormId>(unit_ref & 0xffffffffu);
  const auto unit = static_cast<UnitId>(unit_ref >> 32);
  LiveWindow* live = FindLive(form);
  desc::Window* window = desc::FindWindow(S().description, form);
  if (live == nullptr || window == nullptr) return nullptr;
  const int index = desc::FindUnit(*window, unit);
  return index < 0 ? nullptr : live->units[static_cast<size_t>(index)].get();
}

uint32_t ServiceProgramKind() { return S().program != nullptr ? S().program->program_kind : kProgramPlain; }

// The window leaves the list before its units are destroyed, so a lookup made from a unit's
// destructor no longer finds it. A form that is not live is ignored.
void DestroyWindow(FormId form) {
  auto& windows = S().windows;
  auto it = std::find_if(windows.begin(), windows.end(), [form](const LiveWindow& w) { return w.form == form; });
  if (it == windows.end()) return;
  LiveWindow live = std::move(*it);
  windows.erase(it);
  // Controls before the window that parents their faces, the last created first.
  for (auto order = live.creation_order.rbegin(); order != live.creation_order.rend(); ++order)
    if (*order != 0) live.units[static_cast<size_t>(*order)].reset();
  if (!live.units.empty()) live.units[0].reset();
}

// The exit is queued, not called directly, because QCoreApplication::exit does nothing when no
// event loop is running; a queued call waits for the loop to pick it up.
void PostQuit(int value) {
  S().quit_value = value;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [value] { QCoreApplication::exit(value); },
                            Qt::QueuedConnection);
}

// The closing flag lets only the first notice schedule the destruction. The delayed call keeps the
// form number, since a pointer into the window list could be stale by then.
void ServiceWindowClosed(FormId form) {
  LiveWindow* live = FindLive(form);
  if (live == nullptr || live->closing) return;
  live->closing = true;
  // The window's own close handling is still on the stack: destroy it later.
  QTimer::singleShot(0, QCoreApplication::instance(), [form] {
    DestroyWindow(form);
    // Before the loop is entered no quit is posted: RunMessageLoop finds the empty list itself and
    // returns.
    if (S().windows.empty() && S().loop_flag) PostQuit(0);
  });
}

QWidget* ServiceOwnerWindow() { return S().owner_window; }

// Filled by position, so the order must match the members of RuntimeServices. Libraries get its
// address at their start and units get it through CreateArgs.
const RuntimeServices kServices = {RaiseEvent,       ServiceAllocText, ServiceFree,
                                   ServiceFatal,     ServiceFindUnit,  ServiceProgramKind,
                                   ServiceWindowClosed, ServiceOwnerWindow};

// Runs once; later calls return at the first test. The program header must be set beforehand.
void InitRuntime() {
  auto& s = S();
  if (s.initialised) return;
  s.initialised = true;
  const ProgramHeader* h = s.program;
  if (h == nullptr) Fatal("No program was given to the runtime.");
  // FreeMemory uses this range to recognise constant texts and leave them alone.
  if (h->constant_pool_size > 0) {
    s.pool = h->constant_pool;
    s.pool_size = h->constant_pool_size;
  }
  if (h->library_count > 0 && h->library_table == nullptr)
    Fatal("The program names " + std::to_string(h->library_count) + " support libraries but gives no table of them.");
  // Resolves every name before any library is started. started grows in step with libraries, so
  // EndLibraries can tell which ones to end.
  for (uint32_t i = 0; i < h->library_count; ++i) {
    const char* id = h->library_table[i];
    if (id == nullptr) Fatal("The program's support library " + std::to_string(i) + " has no name.");
    const LibraryRecord* found = nullptr;
    // There is no early exit, so of two registered libraries with the same id the later one is
    // taken.
    for (const LibraryRecord* lib : s.registry)
      if (std::strcmp(lib->id, id) == 0) found = lib;
    s.libraries.push_back(found);
    s.started.push_back(false);
  }
  for (size_t i = 0; i < s.libraries.size(); ++i) {
    if (s.libraries[i] == nullptr) Fatal(std::string("The support library \"") + h->library_table[i] + "\" is not available.");
    if (s.libraries[i]->notify != nullptr) s.libraries[i]->notify(kLibraryStart, &kServices);
    s.started[i] = true;
  }
  if (h->description_size > 0) {
    desc::ReadResult read = desc::Read(h->description, h->description_size);
    if (!read.ok) Fatal("The window description cannot be read: " + read.error + ".");
    s.description = std::move(read.description);
    std::string bad = desc::ResolveHandlers(s.description, h->code_base);
    if (!bad.empty()) Fatal("The window description cannot be read: " + bad + ".");
  }
  // The database provider's routines stand in every slot.
  const ModuleSlotState db = s.module_slots[static_cast<int>(host::ModuleSlot::kDatabaseProvider)];
  for (auto& slot : s.module_slots) {
    slot = ModuleSlotState{};
    slot.load = db.load;
    slot.look_up = db.look_up;
    slot.release = db.release;
  }
  if (!s.program_directory.empty() && chdir(s.program_directory.c_str()) != 0) {
    // Start-up goes on in the present directory.
  }
  // Without a widget application no owner window is made and focus events are not connected.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
    // The quit message is the runtime's to post, once the loop flag is set.
    QApplication::setQuitOnLastWindowClosed(false);
    if (s.owner_window == nullptr) {
      s.owner_window = new QWidget(nullptr, Qt::Window);
      // Ends with the owner window at shutdown.
      QObject::connect(qApp, &QApplication::focusChanged, s.owner_window, &RaiseFocusEvents);
    }
  }
}

}  // namespace

bool IsNoFace(const desc::Record& r) { return (TypeFlags(r.type) & kTypeNoFace) != 0; }

// The pointer leads into the window list, so adding or removing a window makes it invalid.
LiveWindow* FindLive(FormId form) {
  for (LiveWindow& w : S().windows)
    if (w.form == form) return &w;
  return nullptr;
}

// Built on the first call, so host functions can use it even during static initialisation.
State& S() {
  static State state;
  return state;
}

const RuntimeServices& Services() { return kServices; }

// Takes the front entry afresh each time, since each destruction erases from the list and would
// spoil an iterator.
void DestroyAllWindows() {
  while (!S().windows.empty()) DestroyWindow(S().windows.front().form);
}

void EndLibraries() {
  auto& s = S();
  for (size_t i = 0; i < s.libraries.size(); ++i) {
    // This also protects the use of the entry below: a library that was not found is null and was
    // never marked started.
    if (!s.started[i]) continue;
    // Cleared before the call, so a nested or repeated shutdown does not notify the library twice.
    s.started[i] = false;
    if (s.libraries[i]->notify != nullptr) s.libraries[i]->notify(kLibraryEnd, nullptr);
  }
}

// Once the pool range is cleared FreeMemory no longer recognises constant texts, so this comes
// after everything that may still free one.
void ReleaseHeldResources() {
  auto& s = S();
  for (auto& slot : s.module_slots) {
    if (slot.loaded && slot.release != nullptr) slot.release();
    slot = ModuleSlotState{};
  }
  s.pool = nullptr;
  s.pool_size = 0;
  delete s.owner_window;
  s.owner_window = nullptr;
}

}  // namespace detail

using detail::S;

// Takes an exit routine once, however often it is registered. Other codes, and a routine of 0, are
// ignored.
void NotifyRuntime(uint32_t code, uintptr_t arg) {
  if (code == kNotifyInitRuntime) {
    detail::InitRuntime();
  } else if (code == kNotifyRegisterExitRoutine && arg != 0) {
    auto routine = reinterpret_cast<ExitRoutineFn>(arg);
    auto& list = S().exit_routines;
    if (std::find(list.begin(), list.end(), routine) == list.end()) list.push_back(routine);
  }
}

// Creates all units first, then places them in their containers, and shows the window last. A
// window that is already live is only restored or brought forward.
void LoadStartWindow(FormId form) {
  auto& s = S();
  desc::Window* window = desc::FindWindow(s.description, form);
  if (window == nullptr) detail::Fatal("The window " + detail::Hex(form) + " is not in the window description.");
  if (detail::LiveWindow* live = detail::FindLive(form)) {
    QWidget* w = live->units.empty() || !live->units[0] ? nullptr : live->units[0]->widget();
    if (w != nullptr) {
      if (w->isMinimized()) w->showNormal();
      else w->activateWindow();
    }
    return;
  }
  s.creating = true;
  // Listed before its units exist, with every slot null, so lookups made during creation find the
  // window. live refers into this list, which must not grow or shrink while live is in use.
  s.windows.push_back({});
  detail::LiveWindow& live = s.windows.back();
  live.form = form;
  live.units.resize(window->units.size());
  live.creation_order = desc::CreationOrder(*window);
  QWidget* face = nullptr;
  for (int index : live.creation_order) {
    const desc::Unit& u = window->units[static_cast<size_t>(index)];
    const desc::Record& r = u.record;
    const DataTypeRecord* type = detail::FindType(r.type);
    if (type == nullptr || type->create == nullptr)
      detail::Fatal("The component type " + detail::Hex(r.type) + " of unit " + detail::Hex(u.id) + " does not exist.");
    CreateArgs args;
    // The block is lent from the description, not copied here. Empty settings are passed as null
    // with size 0.
    args.block = r.block.empty() ? nullptr : r.block.data();
    args.block_size = static_cast<int32_t>(r.block.size());
    args.left = r.left;
    args.top = r.top;
    args.width = r.width;
    args.height = r.height;
    args.form = form;
    args.unit = u.id;
    args.parent = index == 0 ? nullptr : face;
    const bool no_face = (type->state_flags & kTypeNoFace) != 0;
    args.visible = !no_face && (r.flags & desc::kFlagVisible) != 0;
    args.disabled = !no_face && (r.flags & desc::kFlagDisabled) != 0;
    args.tab_stop = (r.flags & desc::kFlagTabStop) != 0;
    args.services = &detail::Services();
    Unit* unit = type->create(args);
    if (unit == nullptr) detail::Fatal("The unit " + detail::Hex(u.id) + " cannot be created from its settings.");
    live.units[static_cast<size_t>(index)].reset(unit);
    if (index == 0) face = unit->widget();
  }
  // Containers, then faces shown without activation, then the window.
  std::vector<std::pair<int32_t, QWidget*>> tab_list;
  // A second pass, because a container may be created after the control it holds.
  for (int index : live.creation_order) {
    if (index == 0) continue;
    const desc::Record& r = window->units[static_cast<size_t>(index)].record;
    QWidget* w = live.units[static_cast<size_t>(index)]->widget();
    if (w == nullptr) continue;
    QWidget* container = face;
    if (r.container != 0) {
      const int c = desc::FindUnit(*window, r.container);
      // Above 0 rules out both a missing container (-1) and the window itself (0); either way the
      // window's face is the parent.
      if (c > 0 && live.units[static_cast<size_t>(c)] && live.units[static_cast<size_t>(c)]->widget() != nullptr)
        container = live.units[static_cast<size_t>(c)]->widget();
    }
    // Qt hides a widget when its parent changes, so visibility has to be set after this.
    if (container != nullptr && w->parentWidget() != container) w->setParent(container);
    const bool no_face = detail::IsNoFace(r);
    const bool shown = !no_face && (r.flags & desc::kFlagVisible) != 0;
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setVisible(shown);
    if (!no_face && (r.flags & desc::kFlagTabStop) != 0) tab_list.emplace_back(r.tab_order, w);
  }
  // Equal tab numbers keep creation order: A=2, B=1, C=1 gives B, C, A.
  std::stable_sort(tab_list.begin(), tab_list.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Ends before the window is shown, so events raised by showing it reach the program.
  s.creating = false;
  Unit* own = live.units.empty() ? nullptr : live.units[0].get();
  auto* window_face = dynamic_cast<WindowFace*>(own);
  if (window_face != nullptr) {
    std::vector<QWidget*> order;
    for (const auto& entry : tab_list) order.push_back(entry.second);
    window_face->SetTabOrder(std::move(order));
  }
  if (own != nullptr && (window->units[0].record.flags & desc::kFlagVisible) != 0) {
    if (window_face != nullptr) window_face->ShowByStartState();
    else if (own->widget() != nullptr) own->widget()->show();
  }
}

// With no window left the loop is not entered and quit_value stays as it was. Otherwise this
// blocks until an exit, whose value Shutdown later returns.
void RunMessageLoop() {
  auto& s = S();
  s.loop_flag = true;
  if (s.windows.empty()) return;
  s.quit_value = QApplication::exec();
}

namespace host {

// Keeps the address, so the record must outlive the runtime state. It must be registered before
// InitRuntime looks for it by id.
void RegisterLibrary(const LibraryRecord& library) {
  auto& reg = S().registry;
  if (std::find(reg.begin(), reg.end(), &library) == reg.end()) reg.push_back(&library);
}

void SetProgram(const ProgramHeader* header) { S().program = header; }
void SetProgramDirectory(std::string directory) { S().program_directory = std::move(directory); }

// Releases the module being replaced if it was loaded, then starts afresh, so the next lookup
// loads the new one.
void InstallModuleSlot(ModuleSlot slot, NoOpLoadFn load, NoOpLoadFn look_up, NoOpReleaseFn release) {
  auto& st = S().module_slots[static_cast<int>(slot)];
  if (st.loaded && st.release != nullptr) st.release();
  st = detail::ModuleSlotState{};
  st.load = load;
  st.look_up = look_up;
  st.release = release;
}

// Loading is tried once, at the first lookup. A failure is remembered, and later lookups return 0
// without another try.
uintptr_t LookUpModuleRoutine(ModuleSlot slot, const char* name) {
  auto& st = S().module_slots[static_cast<int>(slot)];
  if (!st.load_tried) {
    st.load_tried = true;
    st.loaded = st.load != nullptr && st.load(name) != 0;
  }
  if (!st.loaded || st.look_up == nullptr) return 0;
  return st.look_up(name);
}

// Events are shut off first. Exit routines run while windows and libraries still exist, and
// windows go before libraries because their units were created by library code.
int Shutdown() {
  auto& s = S();
  s.shutting_down = true;
  // Moved out first, so a routine that registers another does not disturb the loop.
  std::vector<ExitRoutineFn> routines = std::move(s.exit_routines);
  s.exit_routines.clear();
  for (ExitRoutineFn routine : routines) routine();
  detail::DestroyAllWindows();
  detail::EndLibraries();
  detail::ReleaseHeldResources();
  return s.quit_value;
}

size_t LiveWindows() { return S().windows.size(); }

// Registered libraries, the program header and module slots are forgotten too, and must be set
// again before the next start.
void Reset() {
  Shutdown();
  S() = detail::State{};
}

}  // namespace host
}  // namespace rt
