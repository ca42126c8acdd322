// The core library's command routines.
#pragma once

#include "runtime/library.h"

namespace core {

void ToTextCommand(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args);
void OpenCommonDialogCommand(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args);

}  // namespace core
