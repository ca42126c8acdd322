// The core library's record: its type table, its commands and its start and end.
#include "core/library.h"

#include <array>

#include "commands.h"
#include "components.h"
#include "runtime/commands.h"
#include "runtime/program.h"
#include "services.h"
#include "window.h"

namespace core {
namespace {

constexpr uint32_t kFaceFlags = rt::kTypeHasEvents;
constexpr uint32_t kNoFaceFlags = rt::kTypeHasEvents | rt::kTypeNoFace;

// Indexed by the low half of the type code minus 1; the places between hold
// types this library does not build, without a create routine.
constexpr size_t kTypeCount = 32;
std::array<rt::DataTypeRecord, kTypeCount> MakeTypes() {
  std::array<rt::DataTypeRecord, kTypeCount> t{};
  t[0] = {"\xB4\xB0\xBF\xDA", "Window", kFaceFlags, &CreateWindowUnit};  // 窗口
  t[4] = {"\xB1\xE0\xBC\xAD\xBF\xF2", "EditBox", kFaceFlags, &CreateEditBox};         // 编辑框
  t[10] = {"\xB0\xB4\xC5\xA5", "Button", kFaceFlags, &CreateButton};                  // 按钮
  t[19] = {"\xBB\xAC\xBF\xE9\xCC\xF5", "SliderBar", kFaceFlags, &CreateSlider};       // 滑块条
  t[30] = {"\xCD\xA8\xD3\xC3\xB6\xD4\xBB\xB0\xBF\xF2", "CommonDlg", kNoFaceFlags,    // 通用对话框
           &CreateFileDialog};
  t[31] = {"\xCA\xB1\xD6\xD3", "Timer", kNoFaceFlags, &CreateTimer};                  // 时钟
  return t;
}
const std::array<rt::DataTypeRecord, kTypeCount> kTypes = MakeTypes();

std::array<rt::CommandRoutine, 2> MakeCommands() {
  std::array<rt::CommandRoutine, 2> c{};
  c[rt::cmd::kToText] = &ToTextCommand;
  c[rt::cmd::kOpenCommonDialog] = &OpenCommonDialogCommand;
  return c;
}
const std::array<rt::CommandRoutine, 2> kCommands = MakeCommands();

void Notify(int32_t code, const rt::RuntimeServices* services) {
  if (code == rt::kLibraryStart) SetServices(services);
  if (code == rt::kLibraryEnd) SetServices(nullptr);
}

const rt::LibraryRecord kLibrary{rt::kCoreLibraryId, kTypes.data(), static_cast<int32_t>(kTypes.size()),
                                 kCommands.data(), static_cast<int32_t>(kCommands.size()), &Notify};

}  // namespace

const rt::LibraryRecord& CoreLibrary() { return kLibrary; }

}  // namespace core
