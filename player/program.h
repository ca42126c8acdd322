// What the platform's start-up and the tests see of the program: its start
// routine, its constant data and the identifiers of its window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/program.h"
#include "runtime/runtime.h"

namespace player {

int32_t ProgramStart();
void InitGlobals();
void ExitRoutine();
// The two default routines the platform installs: nothing is ever loaded.
uintptr_t NoOpLoad(const char* name);
void NoOpRelease();

const rt::ProgramHeader& Header();
const rt::HandlerTable& Handlers();

inline constexpr size_t kConstantPoolSize = 58;
const uint8_t* ConstantPool();
// Offsets in the constant pool.
inline constexpr size_t kPoolEmptyText = 0;
inline constexpr size_t kPoolUnknownState = 1;
inline constexpr size_t kPoolPlayingState = 10;
inline constexpr size_t kPoolStoppedState = 19;
inline constexpr size_t kPoolThousand = 28;  // a double, unaligned: read with memcpy
inline constexpr size_t kPoolMp3Filter = 36;

const uint8_t* Description();
size_t DescriptionSize();

// Places in the handler table, as the description refers to them.
inline constexpr int32_t kHandlerFilesDropped = 0;
inline constexpr int32_t kHandlerOpenClicked = 1;
inline constexpr int32_t kHandlerPlayClicked = 2;
inline constexpr int32_t kHandlerPauseClicked = 3;
inline constexpr int32_t kHandlerStopClicked = 4;
inline constexpr int32_t kHandlerTimerTick = 5;
inline constexpr int32_t kHandlerCount = 6;

inline constexpr rt::FormId kMainWindow = 0x52010001;
inline constexpr rt::UnitId kWindowUnit = 0x06010000;
inline constexpr rt::UnitId kPathBox = 0x16010002;
inline constexpr rt::UnitId kOpenButton = 0x16010003;
inline constexpr rt::UnitId kProgressSlider = 0x16010006;
inline constexpr rt::UnitId kStateBox = 0x16010008;
inline constexpr rt::UnitId kPlayButton = 0x16010009;
inline constexpr rt::UnitId kPauseButton = 0x16010013;
inline constexpr rt::UnitId kStopButton = 0x16010015;
inline constexpr rt::UnitId kDropTarget = 0x16010016;
inline constexpr rt::UnitId kWaveDisplay = 0x16010017;
inline constexpr rt::UnitId kMediaPlayer = 0x16010018;
inline constexpr rt::UnitId kFileDialog = 0x16010019;
inline constexpr rt::UnitId kTimer = 0x1601001a;

inline constexpr rt::ComponentTypeCode kWindowType = 0x00010001;
inline constexpr rt::ComponentTypeCode kEditBoxType = 0x00010005;
inline constexpr rt::ComponentTypeCode kButtonType = 0x0001000B;
inline constexpr rt::ComponentTypeCode kSliderType = 0x00010014;
inline constexpr rt::ComponentTypeCode kFileDialogType = 0x0001001F;
inline constexpr rt::ComponentTypeCode kTimerType = 0x00010020;
inline constexpr rt::ComponentTypeCode kDropTargetType = 0x00020001;
inline constexpr rt::ComponentTypeCode kWaveDisplayType = 0x00030004;
inline constexpr rt::ComponentTypeCode kMediaPlayerType = 0x00030006;

}  // namespace player
