// The multimedia library started on the tests' runtime, with audio fixtures.
#include "library_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "runtime/commands.h"

namespace mmtest {
namespace {

// One counter for the whole process, never reset, so two Library objects in one run do not hand
// out the same unit number.
rt::UnitId next_unit = 0x16010100;

// The assertion returns from this helper alone: a failed command marks the test as failed, but the
// caller runs on.
void Run(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

Library::Library() { multimedia::MultimediaLibrary().notify(rt::kLibraryStart, &runtime_.services()); }

// The lookup table is emptied first, so no destroyed unit can be found; the units then go while
// the library is still started, since a player's destruction sends a close. The end notice comes
// last.
Library::~Library() {
  runtime_.units.clear();
  units_.clear();
  multimedia::MultimediaLibrary().notify(rt::kLibraryEnd, nullptr);
}

rt::ValueRecord Library::Create(rt::ComponentTypeCode type) {
  const rt::LibraryRecord& library = multimedia::MultimediaLibrary();
  // The low 16 bits of a type code count places from one: 0x00030006 gives place 5. A low half of
  // zero wraps to 0xFFFFFFFF and fails the bound below.
  const uint32_t place = (type & 0xFFFFu) - 1;
  EXPECT_LT(place, static_cast<uint32_t>(library.type_count));
  rt::CreateArgs args;
  args.form = testing_rt::kForm;
  args.unit = next_unit++;
  const rt::ValueRecord ref = rt::UnitRef(args.form, args.unit, type);
  std::unique_ptr<rt::Unit>& unit = units_[ref.value];
  // units_ owns the unit and runtime_ gets a bare pointer under the same key, so both entries must
  // go together, as in Destroy.
  unit.reset(library.types[place].create(args));
  runtime_.units[ref.value] = unit.get();
  return ref;
}

void Library::Destroy(const rt::ValueRecord& ref) {
  runtime_.units.erase(ref.value);
  units_.erase(ref.value);
}

rt::Unit* Library::Find(const rt::ValueRecord& ref) {
  const auto it = runtime_.units.find(ref.value);
  return it == runtime_.units.end() ? nullptr : it->second;
}

rt::ValueRecord Library::Call(int32_t command, std::vector<rt::ValueRecord> args) {
  rt::ValueRecord result;
  multimedia::MultimediaLibrary().commands[command](result, static_cast<int32_t>(args.size()),
                                                    args.data());
  return result;
}

CommandLog::CommandLog() {
  mci::SetCommandObserver([this](std::string_view text, mci::ErrorCode code) {
    texts_.emplace_back(text);
    results.push_back(code);
  });
}

CommandLog::~CommandLog() { mci::SetCommandObserver({}); }

std::vector<std::string> CommandLog::Take(std::string_view alias) {
  std::vector<std::string> out;
  for (std::string text : texts_) {
    for (size_t at = text.find(alias); at != std::string::npos; at = text.find(alias, at + 2)) {
      text.replace(at, alias.size(), "%s");
    }
    out.push_back(std::move(text));
  }
  texts_.clear();
  results.clear();
  return out;
}

std::string AliasOf(Library& library, const rt::ValueRecord& player) {
  std::string alias;
  // The observer writes to a local variable, so it must be removed before the return. From "stop
  // X" it keeps "X", the text after the first space.
  mci::SetCommandObserver([&alias](std::string_view text, mci::ErrorCode) {
    alias = std::string(text.substr(text.find(' ') + 1));
  });
  library.Call(rt::cmd::kStopMedia, {player});
  mci::SetCommandObserver({});
  return alias;
}

Fixtures::Fixtures() {
  std::string pattern = (std::filesystem::temp_directory_path() / "multimedia-XXXXXX").string();
  dir_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  EXPECT_FALSE(dir_.empty());
}

Fixtures::~Fixtures() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// For example, 1999 ms at 8000 Hz is 1999 * 8 = 15992 samples. The path is single-quoted for the
// shell, so a name must hold no single quote.
std::string Fixtures::Wav(const std::string& name, int length_ms, int rate_hz) {
  const std::string path = dir_ + "/" + name;
  // A rate of whole kHz gives a whole number of samples for any length in ms.
  const long samples = static_cast<long>(length_ms) * (rate_hz / 1000);
  // The rate goes before -n: it is the generator's, so the count is exact.
  Run("sox -q -V1 -r " + std::to_string(rate_hz) + " -n -c 1 -b 16 '" + path + "' synth " +
      std::to_string(samples) + "s sine 440 vol 0.5");
  return path;
}

}  // namespace mmtest
