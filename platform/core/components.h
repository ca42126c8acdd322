// Create routines of the core library's controls.
#pragma once

#include "runtime/library.h"

namespace core {

rt::Unit* CreateEditBox(const rt::CreateArgs& args);
rt::Unit* CreateButton(const rt::CreateArgs& args);
rt::Unit* CreateSlider(const rt::CreateArgs& args);
rt::Unit* CreateTimer(const rt::CreateArgs& args);
rt::Unit* CreateFileDialog(const rt::CreateArgs& args);

}  // namespace core
