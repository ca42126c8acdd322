// The media player's commands, in the order of the library's command table.
#pragma once

#include "runtime/library.h"

namespace multimedia {

void OpenMedia(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args);
void PlayMedia(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args);
void GetMediaLength(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args);
void TogglePause(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args);
void StopMedia(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args);
void GetPlayState(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args);
void GetPlayPosition(rt::ValueRecord& result, int32_t argc, const rt::ValueRecord* args);

}  // namespace multimedia
