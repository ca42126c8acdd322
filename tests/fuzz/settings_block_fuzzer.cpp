// Any bytes as a component's settings block: its create routine gives a unit
// or null, reads nothing outside the block, and a unit it gives answers every
// property read. The first input byte picks the component.
#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "core/library.h"
#include "dragdrop/library.h"
#include "runtime/library.h"
#include "test_support/runtime_dir.h"

namespace {

// In the order the seeds use; every type with a create routine must be here.
constexpr std::string_view kComponents[] = {"Window", "EditBox", "Button", "SliderBar",
                                            "CommonDlg", "Timer", "DropTarget"};
constexpr size_t kComponentCount = std::size(kComponents);
// Runs parallel to kComponents: slot 2 is the routine for Button. Collect fills it once at start,
// and the inputs only read it.
rt::CreateRoutine g_create[kComponentCount] = {};

std::set<void*> g_texts;  // runtime-heap texts handed out and not yet released

// Copies by length and adds the closing zero itself, so the source need not end in one. Each block
// goes into g_texts, which is how FreeMemory knows its own.
char* AllocText(const char* text, size_t length) {
  auto* block = static_cast<char*>(std::malloc(length + 1));
  std::memcpy(block, text, length);
  block[length] = 0;
  g_texts.insert(block);
  return block;
}
// Null is accepted. Erasing first catches both a foreign pointer and a second release before free
// can see them.
void FreeMemory(void* block) {
  if (block != nullptr && g_texts.erase(block) == 0) {
    std::fprintf(stderr, "settings fuzzer: a block released that was not handed out\n");
    std::abort();
  }
  std::free(block);
}
// A bad block must make the create routine return null, so reaching this is a finding.
[[noreturn]] void FatalError(const char* message) {
  std::fprintf(stderr, "settings fuzzer: a create routine took the fatal path: %s\n", message);
  std::abort();
}
void RaiseEvent(rt::FormId, rt::UnitId, int32_t, int32_t, const rt::EventArgRecord*) {}
rt::Unit* FindUnit(uint64_t) { return nullptr; }
uint32_t ProgramKind() { return 0; }
void WindowClosed(rt::FormId) {}
QWidget* g_owner = nullptr;
// Asked at call time, because kServices exists before QApplication and no widget may be created
// that early.
QWidget* OwnerWindow() { return g_owner; }

const rt::RuntimeServices kServices = {RaiseEvent, AllocText,   FreeMemory,  FatalError,
                                       FindUnit,   ProgramKind, WindowClosed, OwnerWindow};

QWidget* g_parent = nullptr;

// A type without a create routine is skipped, while one missing from kComponents stops the fuzzer,
// so a new component cannot go unfuzzed unnoticed. The library gets the services here, before any
// unit is made.
void Collect(const rt::LibraryRecord& library) {
  for (int32_t i = 0; i < library.type_count; ++i) {
    const rt::DataTypeRecord& type = library.types[i];
    if (type.create == nullptr) continue;
    size_t k = 0;
    while (k < kComponentCount && kComponents[k] != type.english_name) ++k;
    if (k == kComponentCount) {
      std::fprintf(stderr, "settings fuzzer: component %s is not fuzzed; add it\n", type.english_name);
      std::abort();
    }
    g_create[k] = type.create;
  }
  library.notify(rt::kLibraryStart, &kServices);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // QApplication keeps references to argc and argv, so they must outlive this function.
  static int argc = 1;
  static char name[] = "settings_block_fuzzer";
  static char* argv[] = {name, nullptr};
  // The last argument 0 keeps a platform already set in the environment. It must run before
  // QApplication, which reads it.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  test_support::UsePrivateRuntimeDir();
  new QApplication(argc, argv);
  g_owner = new QWidget(nullptr, Qt::Window);
  g_parent = new QWidget(nullptr, Qt::Window);
  Collect(core::CoreLibrary());
  Collect(dragdrop::DragDropLibrary());
  // The reverse of the check in Collect: a listed name that neither library supplies.
  for (size_t k = 0; k < kComponentCount; ++k)
    if (g_create[k] == nullptr) {
      std::fprintf(stderr, "settings fuzzer: no create routine for %s\n", kComponents[k].data());
      std::abort();
    }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The block size is passed as an int32_t, hence the upper limit; at least one byte is needed to
  // choose the component. A first byte of 9 gives 9 % 7 = 2, the button.
  if (size == 0 || size > 0x7fffffff) return 0;
  const size_t which = data[0] % kComponentCount;
  // A block of its own, exactly as long as the rest of the input.
  std::vector<uint8_t> block(data + 1, data + size);
  rt::CreateArgs args;
  args.block = block.empty() ? nullptr : block.data();
  args.block_size = static_cast<int32_t>(block.size());
  args.left = 10;
  args.top = 20;
  args.width = 120;
  args.height = 40;
  args.form = 0x52010001;
  args.unit = 0x16010002;
  args.parent = which == 0 ? nullptr : g_parent;
  args.visible = true;
  args.tab_stop = true;
  args.services = &kServices;
  std::unique_ptr<rt::Unit> unit(g_create[which](args));
  if (unit) {
    // Starts below zero to cover numbers that are not properties. The value is only compared with
    // the texts handed out, never followed as a pointer, since it may be a plain number.
    for (int32_t own = -1; own < 40; ++own) {
      uint64_t value = 0;
      if (unit->ReadProperty(own, rt::kWholeValue, value) && g_texts.count(rt::AsText(value)) != 0)
        FreeMemory(rt::AsText(value));
    }
    if (auto* face = dynamic_cast<rt::WindowFace*>(unit.get())) face->ShowByStartState();
  }
  unit.reset();
  // No event loop runs between inputs, so objects left to deleteLater would pile up without this.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
