// The start routine, its two empty routines, the default routines and the
// program's header with its constant pool.
#include <array>
#include <bit>
#include <string_view>

#include "player/program.h"
#include "runtime/codes.h"

namespace player {
namespace {

// Builds the program's constant pool at compile time, hands it to the runtime through the program
// header, and runs the program from start-up to the end of its message loop. The handlers read the
// pool by the fixed offsets in program.h, so the order and byte length of each entry here must
// match them. Those offsets count two bytes per Chinese character: the first state text is 8 bytes
// plus its zero, so it spans 1 to 9 and the next starts at 10.
constexpr std::array<uint8_t, kConstantPoolSize> BuildPool() {
  std::array<uint8_t, kConstantPoolSize> pool{};
  size_t at = 0;
  auto text = [&](std::string_view s) {
    for (char c : s) pool[at++] = static_cast<uint8_t>(c);
    pool[at++] = 0;
  };
  text("");
  text("未知状态");
  text("播放状态");
  text("停止状态");
  for (uint8_t b : std::bit_cast<std::array<uint8_t, 8>>(1000.0)) pool[at++] = b;
  text("MP3文件（*mp3）|*.mp3");
  return pool;
}

constexpr std::array<uint8_t, kConstantPoolSize> kPool = BuildPool();


}  // namespace

// The exit routine is registered before the window loads, so it is already known when the first
// handler can run.
int32_t ProgramStart() {
  rt::NotifyRuntime(rt::kNotifyInitRuntime);
  InitGlobals();
  rt::NotifyRuntime(rt::kNotifyRegisterExitRoutine, reinterpret_cast<uintptr_t>(&ExitRoutine));
  rt::LoadStartWindow(kMainWindow);
  rt::RunMessageLoop();
  return 0;
}

void InitGlobals() {}
void ExitRoutine() {}

uintptr_t NoOpLoad(const char*) { return 0; }
void NoOpRelease() {}

const uint8_t* ConstantPool() { return kPool.data(); }

// The library table points into this same static object, so a copy would still refer to the
// original's array. The order of the libraries matters: handlers.cpp calls the multimedia library
// by place 2.
const rt::ProgramHeader& Header() {
  static const rt::ProgramHeader header = {
      .program_kind = rt::kProgramOrdinary,
      .reserved = 0,
      .identifier_counter = 0x1003b,
      .code_base = &Handlers(),
      .constant_pool = kPool.data(),
      .constant_pool_size = kConstantPoolSize,
      .description = Description(),
      .description_size = static_cast<uint32_t>(DescriptionSize()),
      .library_count = 3,
      .library_table = header.libraries,
      .dll_command_count = 0,
      .dll_files = nullptr,
      .dll_routines = nullptr,
      .libraries = {rt::kCoreLibraryId, rt::kDragDropLibraryId, rt::kMultimediaLibraryId},
  };
  return header;
}

}  // namespace player
