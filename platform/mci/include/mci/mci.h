// The media control interface: devices opened under an alias and driven by
// command strings ("play a", "status a mode", ...). 0 is success; any other
// value is an error code that ErrorText explains. Knows nothing of the
// toolkit or the component runtime. Call from one thread only.
//
// Chosen behaviours:
// - An open answers within a few seconds whatever the file: its size, its
//   storage or its content. An MPEG audio file's length is exact from a walk
//   over its frames; a walk that cannot finish in that time (a file of many
//   hours) gives an estimate from the file's size.
// - Every wait for the engine is bounded. A play, pause, stop or seek whose
//   state change is still under way when its wait ends is not undone: the
//   device reports the state it is going to (playing, paused, at the seek's
//   position), so the state shown matches what is heard once the engine has
//   caught up; an error on the way fails the device as any playback error.
// - A length of 0 means the length is not known (the file plays, but gives no
//   duration). Positions are then not held to it: pause keeps the position,
//   play from 0 plays, and no position is out of range.
// - At the end of the stream the device stops where the sound ended: at the
//   length (or the "play ... to" end) when it ended within a few frames of
//   it, else where it was cut short (a file truncated while it plays). Play
//   there does not rewind; "seek to start" does, as after any stop. A file
//   removed while it plays is still open and plays to its end.
// - Sound goes to the automatic output unless ZORVAK_AUDIO_SINK names a sink
//   (the user's choice, taken as it is: fakesink plays into nothing, as asked).
//   When the automatic output finds no real one (no sound server, no card),
//   the open fails with kErrNoOutput; each open looks again, so once a server
//   answers the next open plays.
// - Each failed open and each error during playback writes one line on
//   standard error, and nothing else does (no dialog):
//     zorvak: cannot open "<path>": <reason>
//     zorvak: cannot play "<path>": <reason>
//   Control bytes, quotes and backslashes of the path are written as \xNN.
//   The reason tells a missing plug-in ("missing plug-in: <decoder>"), a file
//   that may not be read ("Permission denied"), a damaged or foreign file
//   ("not a sound file, or damaged: ..."), a lost output ("the sound output
//   failed: ..."), "no sound output: ..." and the system's words for a
//   missing file. The device keeps the engine's last error (domain, message,
//   debug text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mci {

using ErrorCode = uint32_t;
inline constexpr ErrorCode kSuccess = 0;

// Error codes. Numbers are stable; ErrorText words them.
inline constexpr ErrorCode kErrUnknownCommand = 1;      // not a command this interface knows
inline constexpr ErrorCode kErrNoSuchDevice = 2;        // the alias names no open device
inline constexpr ErrorCode kErrMissingParameter = 3;    // a command lacks a word it needs
inline constexpr ErrorCode kErrBadParameter = 4;        // a word or number is not understood
inline constexpr ErrorCode kErrOutOfRange = 5;          // a position beyond the length
inline constexpr ErrorCode kErrBadDeviceType = 6;       // unknown device type
inline constexpr ErrorCode kErrAliasInUse = 7;          // another device is open under the alias
inline constexpr ErrorCode kErrBadAlias = 8;            // empty alias, or "all"
inline constexpr ErrorCode kErrFileNotFound = 9;        // no such file (or a name too long)
inline constexpr ErrorCode kErrNotAFile = 10;           // a folder, pipe, device or socket
inline constexpr ErrorCode kErrCannotPlay = 11;         // empty, garbage, truncated, no audio
inline constexpr ErrorCode kErrTimeout = 12;            // the engine did not answer in time
inline constexpr ErrorCode kErrDeviceFailed = 13;       // an error during playback; close and reopen
inline constexpr ErrorCode kErrBadTimeFormat = 14;      // only milliseconds are supported
inline constexpr ErrorCode kErrEngine = 15;             // the audio engine could not be set up
inline constexpr ErrorCode kErrNoOutput = 16;           // no sound output answers (no server, no card)
inline constexpr ErrorCode kErrAccessDenied = 17;       // the file may not be read

// Opens `file_path` (a local path in the file system's encoding, never a URI)
// on a device of `device_type` ("MPEGvideo", "waveaudio", "avivideo") under
// `alias`. The device stands stopped at position 0. Returns within a bounded
// time for any input.
ErrorCode Open(const char* device_type, const char* file_path, const char* alias);

// Runs one command string. When `reply` is not null, the answer (possibly
// empty) is written there, zero-terminated and cut to `reply_size`.
ErrorCode SendString(const char* command, char* reply, size_t reply_size);

// A readable English message for an error code.
std::string ErrorText(ErrorCode code);

// Sees every command text in order with its outcome; for tests. Open is
// reported as "open <path> type <type> alias <alias>". Pass {} to remove.
using CommandObserver = std::function<void(std::string_view command, ErrorCode result)>;
void SetCommandObserver(CommandObserver observer);

}  // namespace mci
