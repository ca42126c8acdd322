// Command numbers of the support libraries' command tables, as a program
// calls them through CallCoreCommand and CallLibraryCommand. Their result
// codes are in codes.h.
#pragma once

#include <cstdint>

namespace rt::cmd {

// Core library.
inline constexpr int32_t kToText = 0;            // (text) -> new heap copy or null
inline constexpr int32_t kOpenCommonDialog = 1;  // (UnitRef dialog) -> kDialogConfirmed or 0

// Multimedia library (place 2 in a program's library table).
inline constexpr int32_t kOpenMedia = 0;       // (UnitRef, text file) -> 1 or 0
inline constexpr int32_t kPlayMedia = 1;       // (UnitRef, int from, window or absent) -> 1 or 0
inline constexpr int32_t kGetMediaLength = 2;  // (UnitRef) -> whole seconds, 0 on refusal
inline constexpr int32_t kTogglePause = 3;     // (UnitRef) -> 1 or 0
inline constexpr int32_t kStopMedia = 4;       // (UnitRef) -> 1 or 0
inline constexpr int32_t kGetPlayState = 5;    // (UnitRef) -> a play_state code
inline constexpr int32_t kGetPlayPosition = 6; // (UnitRef) -> ms, -1 on refusal

}  // namespace rt::cmd
