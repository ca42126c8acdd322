// The numbers that pass between the program and the runtime with its support
// libraries: property indices, setting values and command results. The
// program's constant data and its handlers use these names, and so do the
// libraries that read and give them.
#pragma once

#include <cstdint>

#include "runtime/runtime.h"

namespace rt {

// Properties every unit has, which the runtime answers itself. A
// component's own properties follow, numbered from kFirstOwnProperty.
namespace prop {
inline constexpr PropertyIndex kLeft = 0;
inline constexpr PropertyIndex kTop = 1;
inline constexpr PropertyIndex kWidth = 2;
inline constexpr PropertyIndex kHeight = 3;
inline constexpr PropertyIndex kTag = 4;
inline constexpr PropertyIndex kVisible = 5;
inline constexpr PropertyIndex kDisabled = 6;
inline constexpr PropertyIndex kCursor = 7;
}  // namespace prop
inline constexpr PropertyIndex kFirstOwnProperty = 8;

// ProgramHeader::program_kind. Any value other than these two is ordinary.
inline constexpr uint32_t kProgramPlain = 0;      // windows shown plainly, none owned
inline constexpr uint32_t kProgramDebugTrap = 2;  // a debugger trap after a fatal error
inline constexpr uint32_t kProgramOrdinary = 3;

// A window's border setting.
namespace border {
inline constexpr int32_t kNone = 0;  // no frame and no caption
inline constexpr int32_t kSizable = 1;
inline constexpr int32_t kFixed = 2;
inline constexpr int32_t kSizableTool = 3;
inline constexpr int32_t kFixedTool = 4;
inline constexpr int32_t kSizableSunken = 5;  // with a sunken client edge
inline constexpr int32_t kFixedSunken = 6;
}  // namespace border

// A window's start state setting.
namespace start_state {
inline constexpr int32_t kStoredPosition = 0;
inline constexpr int32_t kCentred = 1;
inline constexpr int32_t kMinimised = 2;
inline constexpr int32_t kMaximised = 3;  // with a sizable frame only
}  // namespace start_state

// The result of the core command OpenCommonDialog when a file was confirmed.
inline constexpr int32_t kDialogConfirmed = 1;

// The state codes the multimedia command GetPlayState gives.
namespace play_state {
inline constexpr int32_t kUnknown = 0;  // any other mode, or nothing open
inline constexpr int32_t kPlaying = 1;
inline constexpr int32_t kStopped = 2;
inline constexpr int32_t kPaused = 3;
}  // namespace play_state

}  // namespace rt
