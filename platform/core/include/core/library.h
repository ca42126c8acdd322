// The core support library as the runtime finds it: its component types and commands.
#pragma once

#include "runtime/library.h"

namespace core {

// Id "core". Types are indexed by the low half of their type code minus 1;
// commands by rt::cmd::kToText and rt::cmd::kOpenCommonDialog.
const rt::LibraryRecord& CoreLibrary();

}  // namespace core
