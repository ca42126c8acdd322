// The drop target's create routine.
#pragma once

#include "runtime/library.h"

namespace dragdrop {

void SetServices(const rt::RuntimeServices* services);
rt::Unit* CreateDropTarget(const rt::CreateArgs& args);

}  // namespace dragdrop
