// The runtime services the library was started with, shared by its files.
#pragma once

#include "runtime/library.h"

namespace multimedia {

// Null before the library is started and after it ended.
const rt::RuntimeServices* Services();

}  // namespace multimedia
