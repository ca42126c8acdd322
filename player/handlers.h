// The six event handlers of the main window, in the runtime's handler form.
#pragma once

#include <cstdint>

namespace player {

void OnFilesDropped(const uintptr_t* args, int32_t argc);  // index 0 of the handler table
void OnOpenClicked(const uintptr_t* args, int32_t argc);
void OnPlayClicked(const uintptr_t* args, int32_t argc);
void OnPauseClicked(const uintptr_t* args, int32_t argc);
void OnStopClicked(const uintptr_t* args, int32_t argc);
void OnTimerTick(const uintptr_t* args, int32_t argc);

}  // namespace player
