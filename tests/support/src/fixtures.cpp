// Fixture generation: sox makes the source WAV, lame encodes it. Made lazily
// into one temp dir per process, removed when the process ends.
#include "test_support/fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "test_support/process.h"

namespace test_support {
namespace {

enum class Signal { kTone, kSwell };  // steady sine, or sine + swelling noise (VBR varies)
enum class Encoding { kCbr, kCbrNoInfo, kVbr, kVbrNoXing, kWav };

// source_ms is the length of the WAV that sox synthesizes, before encoding. An MP3 made from it
// can play slightly longer, since the encoder pads to whole frames.
struct Recipe {
  Fixture fixture;
  const char* file_name;
  int64_t source_ms;
  Signal signal;
  Encoding encoding;
};

// The NoInfo and NoXing rows pass -t to lame, which leaves out the header frame that carries the
// stream's length, so a reader has to work the duration out by other means. kGarbage, kEmpty and
// kTruncatedMp3 have no row: FixturePath builds them itself.
constexpr Recipe kRecipes[] = {
    {Fixture::kToneCbr, "tone_cbr.mp3", 4000, Signal::kTone, Encoding::kCbr},
    {Fixture::kToneCbrNoInfo, "tone_cbr_noinfo.mp3", 4000, Signal::kTone, Encoding::kCbrNoInfo},
    {Fixture::kVbrXing, "swell_vbr.mp3", 20000, Signal::kSwell, Encoding::kVbr},
    {Fixture::kVbrNoXing, "swell_vbr_noxing.mp3", 20000, Signal::kSwell, Encoding::kVbrNoXing},
    {Fixture::k999ms, "t999.mp3", 999, Signal::kTone, Encoding::kCbr},
    {Fixture::k1000ms, "t1000.mp3", 1000, Signal::kTone, Encoding::kCbr},
    {Fixture::k1500ms, "t1500.mp3", 1500, Signal::kTone, Encoding::kCbr},
    {Fixture::k205960ms, "t205960.mp3", 205960, Signal::kTone, Encoding::kCbr},
    {Fixture::kLongVbr, "long_vbr.mp3", 600000, Signal::kSwell, Encoding::kVbr},
    {Fixture::kLongVbrNoXing, "long_vbr_noxing.mp3", 600000, Signal::kSwell, Encoding::kVbrNoXing},
    {Fixture::kWav, "tone.wav", 2000, Signal::kTone, Encoding::kWav},
};

// Caches the path of each fixture made so far. The one instance is a function static, so its
// destructor runs at normal process exit; the error_code overload keeps a failed removal from
// throwing there.
struct Store {
  std::string dir;
  std::map<Fixture, std::string> paths;
  ~Store() {
    if (!dir.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  }
};

Store& TheStore() {
  static Store store;
  if (store.dir.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zv-fixtures-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and pattern
    // holds the real directory name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    store.dir = pattern;
  }
  return store;
}

// Aborts the whole test process when the tool can't be started or exits non-zero, so no later step
// works on a missing file.
void Must(const std::vector<std::string>& argv) {
  if (RunProgram(argv) != 0) {
    std::fprintf(stderr, "fixture command failed: %s\n", argv[0].c_str());
    std::abort();
  }
}

std::string MakeWav(const std::string& path, const Recipe& r) {
  // sox takes the length in seconds: 999 ms becomes "0.999000" and 205960 ms becomes "205.960000".
  const std::string seconds = std::to_string(static_cast<double>(r.source_ms) / 1000.0);
  std::vector<std::string> argv = {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", seconds};
  if (r.signal == Signal::kTone) {
    argv.insert(argv.end(), {"sine", "440", "gain", "-6"});
  } else {
    // A tremolo of 0.5 Hz at depth 80 makes the level rise and fall once every two seconds, which
    // gives the VBR encoder easy and hard passages.
    argv.insert(argv.end(), {"sine", "440", "pinknoise", "tremolo", "0.5", "80", "gain", "-6"});
  }
  Must(argv);
  return path;
}

std::string Make(const Recipe& r, const std::string& dir) {
  const std::string out = dir + "/" + r.file_name;
  if (r.encoding == Encoding::kWav) return MakeWav(out, r);
  // The uncompressed source is deleted once encoded. For a 600000 ms fixture it is about 106 MB
  // (44100 samples * 4 bytes * 600 s).
  const std::string wav = MakeWav(out + ".src.wav", r);
  std::vector<std::string> argv = {"lame", "--quiet"};
  switch (r.encoding) {
    case Encoding::kCbr:
      argv.insert(argv.end(), {"-b", "128"});
      break;
    case Encoding::kCbrNoInfo:
      argv.insert(argv.end(), {"-b", "128", "-t"});
      break;
    case Encoding::kVbr:
      argv.insert(argv.end(), {"-V", "4"});
      break;
    case Encoding::kVbrNoXing:
      argv.insert(argv.end(), {"-V", "4", "-t"});
      break;
    case Encoding::kWav:
      break;
  }
  argv.insert(argv.end(), {wav, out});
  Must(argv);
  std::filesystem::remove(wav);
  return out;
}

// The xorshift seed must not be zero, or every byte would be zero. With size 0 the loop is
// skipped, but opening the stream still creates the file, which is how the empty fixture comes
// about.
std::string MakeBytes(const std::string& path, size_t size) {
  std::ofstream out(path, std::ios::binary);
  uint32_t x = 2463534242u;  // xorshift: the same garbage every run
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out.put(static_cast<char>(x & 0xff));
  }
  return path;
}

// Keeps the first 300 bytes of the CBR tone. A 128 kbit/s frame at 44.1 kHz takes 417 or 418
// bytes, so the cut falls inside the first frame. The nested FixturePath call may add the tone to
// the store while the outer call is still building this one.
std::string MakeTruncated(const std::string& path) {
  std::ifstream in(FixturePath(Fixture::kToneCbr), std::ios::binary);
  std::string head(300, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  std::ofstream(path, std::ios::binary) << head;
  return path;
}

}  // namespace

const std::string& FixtureDir() { return TheStore().dir; }

// Makes the file on first request and returns the cached path after that. The reference stays
// valid while other fixtures are added, because std::map never moves its elements.
const std::string& FixturePath(Fixture fixture) {
  Store& store = TheStore();
  auto it = store.paths.find(fixture);
  if (it != store.paths.end()) return it->second;
  std::string path;
  for (const Recipe& r : kRecipes) {
    if (r.fixture == fixture) path = Make(r, store.dir);
  }
  if (fixture == Fixture::kGarbage) path = MakeBytes(store.dir + "/garbage.mp3", 64 * 1024);
  if (fixture == Fixture::kEmpty) path = MakeBytes(store.dir + "/empty.mp3", 0);
  if (fixture == Fixture::kTruncatedMp3) path = MakeTruncated(store.dir + "/truncated.mp3");
  return store.paths.emplace(fixture, path).first->second;
}

// Gives the length of the synthesized source, not a measured duration of the encoded file.
// Fixtures without a recipe give 0.
int64_t FixtureSourceMs(Fixture fixture) {
  for (const Recipe& r : kRecipes) {
    if (r.fixture == fixture) return r.source_ms;
  }
  return 0;
}

}  // namespace test_support
