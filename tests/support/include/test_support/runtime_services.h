// The services a support library is started with, as the tests' own runtime:
// it records raised events, owns and counts the texts it hands out and finds
// units by reference. The one fake of that table for every library's tests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/library.h"

namespace testing_rt {

struct RaisedEvent {
  rt::FormId form = 0;
  rt::UnitId unit = 0;
  int32_t event = 0;
  std::vector<rt::EventArgRecord> args;
  // For a text passed by reference: what the variable held while the handler ran.
  bool text_null = true;
  std::string text;
};

class TestRuntime {
 public:
  TestRuntime();
  ~TestRuntime();
  TestRuntime(const TestRuntime&) = delete;
  TestRuntime& operator=(const TestRuntime&) = delete;

  const rt::RuntimeServices& services() const { return services_; }

  // Runs after an event is recorded, with the raising component's records.
  std::function<void(const rt::EventArgRecord* args, int32_t argc)> handler;
  std::vector<RaisedEvent> events;

  size_t live_texts() const { return live_.size(); }
  int bad_frees = 0;
  char* Alloc(const std::string& text);
  void Free(void* block);

  // Creates a unit through the library's type table; null when the create routine refuses.
  std::unique_ptr<rt::Unit> Create(const rt::LibraryRecord& library, rt::ComponentTypeCode type,
                                   const std::vector<uint8_t>& block, QWidget* parent,
                                   rt::UnitId unit = 0x16010002);
  // The text a read handed out, taken over and released; nullopt-like null is "<null>".
  std::string Take(uint64_t value);

  std::map<uint64_t, rt::Unit*> units;  // by UnitRef value; not owned

 private:
  rt::RuntimeServices services_;
  std::set<void*> live_;
};

inline constexpr rt::FormId kForm = 0x52010001;
inline constexpr const char kNull[] = "<null>";

// Little-endian settings blocks for the tests.
class BlockWriter {
 public:
  BlockWriter& Word(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  BlockWriter& Text(const std::string& s) {
    Word(static_cast<uint32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  std::vector<uint8_t> bytes;
};

std::string Utf8ToGbk(const std::string& utf8);

}  // namespace testing_rt
