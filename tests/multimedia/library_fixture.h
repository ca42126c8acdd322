// The multimedia library started on the tests' runtime, with audio fixtures.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <mci/mci.h>

#include "multimedia/library.h"
#include "test_support/runtime_services.h"

namespace mmtest {

// Starts the library on the tests' runtime, whose find_unit resolves the units
// made here; ends it and destroys the units when it goes.
class Library {
 public:
  Library();
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Creates a unit of the given type code through the library's type table.
  rt::ValueRecord Create(rt::ComponentTypeCode type);
  void Destroy(const rt::ValueRecord& ref);
  rt::Unit* Find(const rt::ValueRecord& ref);
  rt::ValueRecord Call(int32_t command, std::vector<rt::ValueRecord> args);
  int32_t CallInt(int32_t command, std::vector<rt::ValueRecord> args) {
    return rt::LowInt(Call(command, std::move(args)).value);
  }

 private:
  testing_rt::TestRuntime runtime_;  // first: outlives the units
  std::map<uint64_t, std::unique_ptr<rt::Unit>> units_;
};

inline constexpr rt::ComponentTypeCode kMediaPlayType = 0x00030006;
inline constexpr rt::ComponentTypeCode kWaveInType = 0x00030004;

// Records every command text that reaches the media control interface.
class CommandLog {
 public:
  CommandLog();
  ~CommandLog();
  CommandLog(const CommandLog&) = delete;
  CommandLog& operator=(const CommandLog&) = delete;

  // The texts seen since the last Take, with `alias` written as "%s".
  std::vector<std::string> Take(std::string_view alias);
  // Outcomes of the same texts, in order.
  std::vector<mci::ErrorCode> results;

 private:
  std::vector<std::string> texts_;
};

// The alias a player uses, read from the text of a Stop sent to it; the
// caller's log, if any, sees that Stop too.
std::string AliasOf(Library& library, const rt::ValueRecord& player);

// A fresh folder with audio fixtures made by sox; removed with the object.
class Fixtures {
 public:
  Fixtures();
  ~Fixtures();
  Fixtures(const Fixtures&) = delete;
  Fixtures& operator=(const Fixtures&) = delete;

  // A mono sine WAV of exactly `length_ms`; `rate_hz` a multiple of 1000.
  std::string Wav(const std::string& name, int length_ms, int rate_hz = 8000);
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace mmtest
