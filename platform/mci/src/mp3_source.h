// A source element that reads an MPEG audio file and decodes it with
// libmpg123, in place of a file source, a tag reader, a parser and a decoder:
// its buffers hold a segment of the sink's size, not one frame each.
#pragma once

#include <gst/gst.h>

namespace mci {

// The factory name of the element; its "location" is a path of any bytes.
inline constexpr const char* kMp3SourceFactory = "zorvakmp3src";

// Registers the element with the engine for this process; after gst_init, once.
bool RegisterMp3Source();

}  // namespace mci
