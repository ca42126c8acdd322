// Command words are case-insensitive and separated by blanks; numbers are
// plain decimal milliseconds.
#include "command.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "mci/ascii.h"

namespace mci {
namespace {

// Positions beyond this are refused before they can overflow a nanosecond clock.
constexpr int64_t kMaxPositionMs = int64_t{1} << 40;

// Runs of blanks give no empty words, and blank text gives an empty list. There is no quoting, so
// an alias cannot contain a blank.
std::vector<std::string> Split(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no guaranteed content, so it is emptied before the next word is
      // gathered.
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// The first-digit check refuses "-5", which from_chars would accept for a signed type and callers
// would confuse with the -1 for absent. The number must fill the word, so "12ms" fails. A value
// above the limit is still written to `out`, so callers must heed the result.
bool ParseMs(const std::string& word, int64_t& out) {
  if (word.empty() || word[0] < '0' || word[0] > '9') return false;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && ptr == end && out <= kMaxPositionMs;
}

// Takes keyword and number pairs after the alias, in either order: "play a to 5000 from 1000"
// fills to_ms at i = 2 and from_ms at i = 4.
ErrorCode ParsePlay(const std::vector<std::string>& w, Command& out) {
  for (size_t i = 2; i < w.size(); i += 2) {
    int64_t* slot = SameWord(w[i], "from") ? &out.from_ms : SameWord(w[i], "to") ? &out.to_ms : nullptr;
    // Both slots start at -1, so a value of 0 or more means the keyword was already given; a
    // repeat is refused.
    if (slot == nullptr || *slot >= 0) return kErrBadParameter;
    if (i + 1 >= w.size()) return kErrMissingParameter;
    if (!ParseMs(w[i + 1], *slot)) return kErrBadParameter;
  }
  // Equal ends pass. With only "to" given, the start is not known here and nothing is compared.
  if (out.from_ms >= 0 && out.to_ms >= 0 && out.to_ms < out.from_ms) return kErrOutOfRange;
  return kSuccess;
}

ErrorCode ParseSeek(const std::vector<std::string>& w, Command& out) {
  if (w.size() < 4) return kErrMissingParameter;
  if (w.size() > 4 || !SameWord(w[2], "to")) return kErrBadParameter;
  if (SameWord(w[3], "start")) {
    out.seek_to.kind = Position::Kind::kStart;
  } else if (SameWord(w[3], "end")) {
    out.seek_to.kind = Position::Kind::kEnd;
  } else {
    out.seek_to.kind = Position::Kind::kMs;
    if (!ParseMs(w[3], out.seek_to.ms)) return kErrBadParameter;
  }
  return kSuccess;
}

ErrorCode ParseStatus(const std::vector<std::string>& w, Command& out) {
  if (w.size() < 3) return kErrMissingParameter;
  if (w.size() == 3 && SameWord(w[2], "mode")) {
    out.status = StatusItem::kMode;
  } else if (w.size() == 3 && SameWord(w[2], "position")) {
    out.status = StatusItem::kPosition;
  } else if (w.size() == 3 && SameWord(w[2], "length")) {
    out.status = StatusItem::kLength;
  } else if (w.size() == 4 && SameWord(w[2], "time") && SameWord(w[3], "format")) {
    out.status = StatusItem::kTimeFormat;
  } else {
    return kErrBadParameter;
  }
  return kSuccess;
}

// Milliseconds are the only format accepted, so success leaves nothing to store in the command.
ErrorCode ParseSet(const std::vector<std::string>& w) {
  if (w.size() < 5) return kErrMissingParameter;
  if (w.size() > 5 || !SameWord(w[2], "time") || !SameWord(w[3], "format")) return kErrBadParameter;
  if (SameWord(w[4], "milliseconds") || SameWord(w[4], "ms")) return kSuccess;
  return kErrBadTimeFormat;
}

}  // namespace

// The lengths must match first, which keeps the loop inside both strings and stops a prefix such
// as "sto" from matching "stop".
bool SameWord(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

ErrorCode ParseCommand(const char* text, Command& out) {
  // Restores the -1 defaults that ParsePlay relies on, even when the caller reuses a Command.
  out = Command{};
  if (text == nullptr) return kErrUnknownCommand;
  const std::vector<std::string> w = Split(text);
  if (w.empty()) return kErrUnknownCommand;
  static constexpr struct {
    const char* word;
    Verb verb;
  } kVerbs[] = {{"play", Verb::kPlay},     {"pause", Verb::kPause},   {"resume", Verb::kResume},
                {"stop", Verb::kStop},     {"seek", Verb::kSeek},     {"status", Verb::kStatus},
                {"set", Verb::kSet},       {"close", Verb::kClose}};
  bool known = false;
  for (const auto& v : kVerbs) {
    if (SameWord(w[0], v.word)) {
      out.verb = v.verb;
      known = true;
    }
  }
  if (!known) return kErrUnknownCommand;
  if (w.size() < 2) return kErrMissingParameter;
  out.alias = w[1];
  // Checked before the verb's own words, so "play ALL from x" reports the alias, not the number.
  if (SameWord(out.alias, "all") && out.verb != Verb::kClose) return kErrBadAlias;
  switch (out.verb) {
    case Verb::kPlay:
      return ParsePlay(w, out);
    case Verb::kSeek:
      return ParseSeek(w, out);
    case Verb::kStatus:
      return ParseStatus(w, out);
    case Verb::kSet:
      return ParseSet(w);
    case Verb::kPause:
    case Verb::kResume:
    case Verb::kStop:
    case Verb::kClose:
      // These verbs take nothing after the alias; an extra word is an error, not ignored.
      return w.size() == 2 ? kSuccess : kErrBadParameter;
  }
  return kErrUnknownCommand;
}

}  // namespace mci
