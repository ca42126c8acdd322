// Core commands: ToText and OpenCommonDialog.
#include "commands.h"

#include "file_dialog.h"
#include "runtime/codes.h"
#include "services.h"

namespace core {

void ToTextCommand(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args) {
  result.type = rt::kValueText;
  if (argc < 1 || !args || args[0].type != rt::kValueText) return;
  result.value = HeapCopy(TextOf(args[0].value));
}

void OpenCommonDialogCommand(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args) {
  result.type = rt::kValueInt;
  const rt::RuntimeServices* services = Services();
  if (argc < 1 || !args || !services || !services->find_unit) return;
  auto* dialog = dynamic_cast<FileDialogUnit*>(services->find_unit(args[0].value));
  if (!dialog) return;
  const std::optional<std::string> chosen = ShowFileDialog(*dialog);
  // The modal loop runs handlers; the unit is looked up again in case its window went meanwhile.
  dialog = dynamic_cast<FileDialogUnit*>(services->find_unit(args[0].value));
  if (!chosen || !dialog) return;
  dialog->settings().texts[kFileName] = *chosen;
  result.value = rt::IntValue(rt::kDialogConfirmed);
}

}  // namespace core
