// The drag-and-drop support library as the runtime finds it.
#pragma once

#include "runtime/library.h"

namespace dragdrop {

// Id "dragdrop"; the drop target 0x00020001 at place 0.
const rt::LibraryRecord& DragDropLibrary();

}  // namespace dragdrop
