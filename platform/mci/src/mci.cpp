// The command-string interface: a registry of devices by alias, command
// dispatch, error texts and the command observer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "command.h"
#include "device.h"
#include "mci/ascii.h"
#include "mci/mci.h"

namespace mci {
namespace {

// Owns the open devices: dropping a map entry destroys its device. There is no lock here, in
// keeping with devices being driven from one thread.
struct Registry {
  std::map<std::string, std::unique_ptr<Device>> devices;  // by lower-case alias
  CommandObserver observer;
};

// Built on the first call, so an observer set from another file's static initialiser still finds a
// live registry.
Registry& State() {
  static Registry registry;
  return registry;
}

// Hands `result` through unchanged, so callers can return it directly. The observer runs after the
// command has taken effect and hears of failures too. `text` is only borrowed for the call, so an
// observer that keeps it must copy it.
ErrorCode Report(std::string_view text, ErrorCode result) {
  if (State().observer) State().observer(text, result);
  return result;
}

bool KnownType(const char* type) {
  for (const char* known : {"MPEGvideo", "waveaudio", "avivideo"}) {
    if (SameWord(type, known)) return true;
  }
  return false;
}

// "all" is refused because `Run` takes `close all` as closing every device, so a device of that
// name could not be closed alone.
bool UsableAlias(const std::string& alias) {
  if (alias.empty() || SameWord(alias, "all")) return false;
  for (char c : alias) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return false;
  }
  return true;
}

// Checked before the engine sees the file: a pipe or a device would block or
// never end, and a missing or unreadable file deserves its own error.
ErrorCode CheckFile(const char* path, std::string& why) {
  if (*path == '\0') {
    why = "no file name";
    return kErrFileNotFound;
  }
  struct stat st {};
  if (stat(path, &st) != 0) {
    why = std::strerror(errno);
    // Errors that mean the path leads nowhere count as not found: for "song.mp3/x", where song.mp3
    // is a plain file, stat gives ENOTDIR. Other causes, such as an I/O error, end as
    // kErrCannotPlay.
    return (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP) ? kErrFileNotFound
           : errno == EACCES                                                                ? kErrAccessDenied
                                                                                            : kErrCannotPlay;
  }
  // stat follows symbolic links, so a link to a regular file passes.
  if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    return kErrNotAFile;
  }
  if (st.st_size == 0) {
    why = "the file is empty";
    return kErrCannotPlay;
  }
  // stat succeeds without read permission on the file itself, so only an open shows whether it can
  // be read. O_NONBLOCK keeps this from hanging if a pipe has taken the file's place since the
  // stat.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return errno == EACCES || errno == EPERM ? kErrAccessDenied : kErrCannotPlay;
  }
  // The descriptor served only as a test; `OpenDevice` is given the path, not this descriptor.
  close(fd);
  return kSuccess;
}

// The device stands registered under its alias, or the failure is said on standard error.
ErrorCode OpenChecked(const char* type, const char* path, const char* alias_text) {
  const std::string alias = alias_text;
  Registry& state = State();
  DeviceError why;
  std::unique_ptr<Device> device;
  // The first failing test decides the error, and the later ones do not run: the disk is touched
  // only once the alias is usable and free and the type is known.
  ErrorCode e = !UsableAlias(alias)                          ? kErrBadAlias
                : !KnownType(type)                           ? kErrBadDeviceType
                : state.devices.count(AsciiLower(alias)) != 0 ? kErrAliasInUse
                                                             : CheckFile(path, why.reason);
  if (e == kSuccess) e = OpenDevice(path, device, why);
  if (e != kSuccess) {
    // Alias and type failures leave `why.reason` empty, so the general text for the code stands
    // in.
    WriteErrorLine("cannot open", path, why.reason.empty() ? ErrorText(e) : why.reason);
    return e;
  }
  // emplace would not replace an existing entry; the count above has already shown the key to be
  // free. The key must be lowered here just as in `Run`, or the lookup would miss it.
  state.devices.emplace(AsciiLower(alias), std::move(device));
  return kSuccess;
}

const char* ModeWord(Mode mode) {
  switch (mode) {
    case Mode::kPlaying:
      return "playing";
    case Mode::kPaused:
      return "paused";
    // Leaves the switch for the shared return below, which also gives a value outside the enum a
    // word.
    case Mode::kStopped:
      break;
  }
  return "stopped";
}

ErrorCode RunStatus(Device& device, StatusItem item, std::string& answer) {
  switch (item) {
    case StatusItem::kMode:
      answer = ModeWord(device.CurrentMode());
      break;
    case StatusItem::kPosition:
      answer = std::to_string(device.PositionMs());
      break;
    case StatusItem::kLength:
      answer = std::to_string(device.LengthMs());
      break;
    case StatusItem::kTimeFormat:
      answer = "milliseconds";
      break;
  }
  return kSuccess;
}

// Expects a command that `ParseCommand` accepted. `answer` is written only by a status command and
// stays as it was for the rest.
ErrorCode Run(const Command& command, std::string& answer) {
  Registry& state = State();
  // Handled before the lookup, since no device can be registered as "all". It succeeds even with
  // nothing open. Other verbs get no such treatment: `stop all` ends in kErrNoSuchDevice.
  if (command.verb == Verb::kClose && SameWord(command.alias, "all")) {
    state.devices.clear();
    return kSuccess;
  }
  auto it = state.devices.find(AsciiLower(command.alias));
  if (it == state.devices.end()) return kErrNoSuchDevice;
  Device& device = *it->second;
  switch (command.verb) {
    case Verb::kPlay:
      return device.Play(command.from_ms, command.to_ms);
    case Verb::kPause:
      return device.Pause();
    case Verb::kResume:
      return device.Resume();
    case Verb::kStop:
      return device.Stop();
    case Verb::kSeek:
      return device.Seek(command.seek_to);
    case Verb::kStatus:
      return RunStatus(device, command.status, answer);
    case Verb::kSet:
      // The lookup has already run, so `set` on an alias that is not open still fails.
      return kSuccess;  // milliseconds is the only format, and always in force
    case Verb::kClose:
      // Destroys the device, so the reference `device` dangles from here on and must not be used
      // before the return.
      state.devices.erase(it);
      return kSuccess;
  }
  return kErrUnknownCommand;
}

}  // namespace

ErrorCode Open(const char* device_type, const char* file_path, const char* alias) {
  // Null arguments become empty strings and fail through the ordinary checks: a null alias gives
  // kErrBadAlias, a null path kErrFileNotFound if alias and type pass.
  const char* type = device_type != nullptr ? device_type : "";
  const char* path = file_path != nullptr ? file_path : "";
  const char* name = alias != nullptr ? alias : "";
  // Gives the observer an open in the shape of a command, such as `open a.mp3 type MPEGvideo alias
  // bgm`. The path goes in unquoted, so one with spaces cannot be split out reliably.
  std::string text = "open ";
  text.append(path).append(" type ").append(type).append(" alias ").append(name);
  return Report(text, OpenChecked(type, path, name));
}

ErrorCode SendString(const char* command, char* reply, size_t reply_size) {
  // Emptied before anything can fail, so after an error the caller reads an empty string rather
  // than an old reply.
  if (reply != nullptr && reply_size > 0) reply[0] = '\0';
  const char* text = command != nullptr ? command : "";
  Command parsed;
  ErrorCode result = ParseCommand(text, parsed);
  std::string answer;
  if (result == kSuccess) result = Run(parsed, answer);
  if (result == kSuccess && reply != nullptr && reply_size > 0) {
    // One byte is kept for the terminator; the test above rules out a size of 0, which would wrap
    // around. A long answer is cut without an error: "stopped" in a 4-byte reply becomes "sto",
    // and the result is still kSuccess.
    const size_t n = std::min(answer.size(), reply_size - 1);
    std::memcpy(reply, answer.data(), n);
    reply[n] = '\0';
  }
  return Report(text, result);
}

std::string ErrorText(ErrorCode code) {
  switch (code) {
    case kSuccess:
      return "The command succeeded.";
    case kErrUnknownCommand:
      return "The command is not recognized.";
    case kErrNoSuchDevice:
      return "No device is open under that alias.";
    case kErrMissingParameter:
      return "The command is missing a parameter.";
    case kErrBadParameter:
      return "A parameter of the command is not valid.";
    case kErrOutOfRange:
      return "The position is beyond the end of the media.";
    case kErrBadDeviceType:
      return "The device type is not known.";
    case kErrAliasInUse:
      return "A device is already open under that alias.";
    case kErrBadAlias:
      return "The alias is empty or reserved.";
    case kErrFileNotFound:
      return "The file was not found.";
    case kErrNotAFile:
      return "The name is not a regular file.";
    case kErrCannotPlay:
      return "The file holds no playable audio.";
    case kErrTimeout:
      return "The audio engine did not answer in time.";
    case kErrDeviceFailed:
      return "Playback failed; close the device and open it again.";
    case kErrBadTimeFormat:
      return "Only the millisecond time format is supported.";
    case kErrEngine:
      return "The audio engine could not be set up.";
    case kErrNoOutput:
      return "No sound output is available.";
    case kErrAccessDenied:
      return "The file may not be read.";
    default:
      break;
  }
  // Keeps the number visible for codes without a text: an unlisted 999 gives "Unknown error 999."
  return "Unknown error " + std::to_string(code) + ".";
}

// Replaces the observer set before; an empty one turns reporting off, as `Report` tests for it.
void SetCommandObserver(CommandObserver observer) { State().observer = std::move(observer); }

}  // namespace mci
