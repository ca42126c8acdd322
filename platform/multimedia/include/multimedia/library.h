// The multimedia support library: the media player and recording-wave display
// component types and the media player's commands.
#pragma once

#include "runtime/library.h"

namespace multimedia {

// Id "multimedia"; types by (low half of the type code - 1), commands by rt::cmd.
const rt::LibraryRecord& MultimediaLibrary();

}  // namespace multimedia
