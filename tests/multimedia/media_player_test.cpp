// The multimedia library's type table and the media player's commands on the
// real media control interface.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "runtime/commands.h"
#include "library_fixture.h"
#include "test_support/fixtures.h"

namespace mmtest {
namespace {

using rt::cmd::kGetMediaLength;
using rt::cmd::kGetPlayPosition;
using rt::cmd::kGetPlayState;
using rt::cmd::kOpenMedia;
using rt::cmd::kPlayMedia;
using rt::cmd::kStopMedia;
using Texts = std::vector<std::string>;

TEST(MultimediaLibrary, RecordListsTwoFacelessTypesAndSevenCommands) {
  const rt::LibraryRecord& library = multimedia::MultimediaLibrary();
  EXPECT_STREQ(library.id, "multimedia");
  ASSERT_EQ(library.type_count, 6);
  for (int32_t place = 0; place < library.type_count; ++place) {
    // Places count from zero while type codes count from one, so kWaveInType (low half 4) is place
    // 3 and kMediaPlayType (low half 6) is place 5. The other four places stay in the table with a
    // null create function.
    const bool exists = place == 3 || place == 5;
    EXPECT_EQ(library.types[place].create != nullptr, exists) << place;
  }
  EXPECT_STREQ(library.types[3].chinese_name, "\xC2\xBC\xD2\xF4\xD2\xF4\xB2\xA8");
  EXPECT_STREQ(library.types[3].english_name, "WaveInForm");
  EXPECT_STREQ(library.types[5].chinese_name, "\xC3\xBD\xCC\xE5\xB2\xA5\xB7\xC5");
  EXPECT_STREQ(library.types[5].english_name, "MediaPlay");
  EXPECT_EQ(library.types[3].state_flags, 0x8040u);
  EXPECT_EQ(library.types[5].state_flags, 0x8040u);
  // Command numbers index the table directly, so the count is the highest number plus one. A
  // command added after kGetPlayPosition changes this line.
  ASSERT_EQ(library.command_count, rt::cmd::kGetPlayPosition + 1);
  for (int32_t c = 0; c < library.command_count; ++c) EXPECT_NE(library.commands[c], nullptr);
}

TEST(MultimediaLibrary, UnitsHaveNoFaceNoOwnPropertiesAndTheWaveDisplayTouchesNoDevice) {
  Library library;
  // The log starts before any unit exists, so it would catch a command sent during creation.
  CommandLog log;
  for (const rt::ComponentTypeCode type : {kWaveInType, kMediaPlayType}) {
    const rt::ValueRecord ref = library.Create(type);
    rt::Unit* unit = library.Find(ref);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->widget(), nullptr);
    uint64_t value = 0;
    EXPECT_FALSE(unit->ReadProperty(0, rt::kWholeValue, value));
    EXPECT_FALSE(unit->WriteProperty(0, rt::kWholeValue, 0));
    // Only the wave display is destroyed while the log listens, which covers its destructor too.
    // The player must live past the check below, because its destruction sends a close.
    if (type == kWaveInType) library.Destroy(ref);
  }
  // A player opens nothing at creation; the wave display sends nothing ever.
  EXPECT_TRUE(log.Take("\x01").empty());
}

// The device follows from up to three characters after the last dot, in either case; whatever is
// not wav or avi falls back to MPEGvideo. So "e.wavx" reads as "wav", while "f.wa" gives only "wa"
// and falls back. The opens all fail, which does not matter here: the command text is logged with
// its outcome either way.
TEST(OpenMedia, ExtensionPicksTheDevice) {
  struct Case {
    const char* name;
    const char* device;
  };
  const Case cases[] = {
      {"/nowhere/a.mp3", "MPEGvideo"},   {"/nowhere/A.MP3", "MPEGvideo"},
      {"/nowhere/b.wav", "waveaudio"},   {"/nowhere/b.WaV", "waveaudio"},
      {"/nowhere/c.avi", "avivideo"},    {"/nowhere/d.ogg", "MPEGvideo"},
      {"/nowhere/e.wavx", "waveaudio"},  // three characters after the dot
      {"/nowhere/f.wa", "MPEGvideo"},    {"/nowhere/x.avi.wav", "waveaudio"},
      {"wav-no-dot", "waveaudio"},       // no dot: the first three characters
      {"/d.avi/file", "avivideo"},       // the last dot may sit in a folder's name
      {"", "MPEGvideo"},
  };
  Library library;
  const rt::ValueRecord player = library.Create(kMediaPlayType);
  // The alias is read before the log is created, so the Stop that AliasOf sends is not among the
  // texts checked.
  const std::string alias = AliasOf(library, player);
  CommandLog log;
  for (const Case& c : cases) {
    EXPECT_EQ(library.CallInt(kOpenMedia, {player, rt::TextArg(c.name)}), 0) << c.name;
    const Texts texts = log.Take(alias);
    ASSERT_EQ(texts.size(), 2u) << c.name;
    // The close goes out before every open, even when the player has nothing open. For the empty
    // name the expected open text has two spaces in a row, "open  type MPEGvideo alias %s".
    EXPECT_EQ(texts[0], "close %s");
    EXPECT_EQ(texts[1], std::string("open ") + c.name + " type " + c.device + " alias %s");
  }
}

TEST(OpenMedia, OpensStoppedAtStartAndClosesTheOldFileWhateverFollows) {
  Fixtures fixtures;
  const std::string first = fixtures.Wav("first.wav", 3000);
  Library library;
  const rt::ValueRecord player = library.Create(kMediaPlayType);

  EXPECT_EQ(library.CallInt(kOpenMedia, {player, rt::TextArg(first.c_str())}), 1);
  // The play states seen in these tests are 0 for nothing open, 1 for playing and 2 for open but
  // stopped.
  EXPECT_EQ(library.CallInt(kGetPlayState, {player}), 2);
  EXPECT_EQ(library.CallInt(kGetPlayPosition, {player}), 0);
  // A start of -1 means no start position: playing goes on from where the device stands, here the
  // beginning.
  library.CallInt(kPlayMedia, {player, rt::IntArg(-1), rt::AbsentArg()});
  EXPECT_EQ(library.CallInt(kGetPlayState, {player}), 1);

  // A file that does not exist: the playing one is closed all the same.
  EXPECT_EQ(library.CallInt(kOpenMedia, {player, rt::TextArg("/nowhere/none.mp3")}), 0);
  EXPECT_EQ(library.CallInt(kGetPlayState, {player}), 0);
  // Position reports -1 when nothing is open because 0 is a real position, the start of a file;
  // length has no such value and gives 0.
  EXPECT_EQ(library.CallInt(kGetPlayPosition, {player}), -1);
  EXPECT_EQ(library.CallInt(kGetMediaLength, {player}), 0);

  // A null name is the empty name: nothing opens.
  EXPECT_EQ(library.CallInt(kOpenMedia, {player, rt::TextArg(first.c_str())}), 1);
  EXPECT_EQ(library.CallInt(kOpenMedia, {player, rt::TextArg(nullptr)}), 0);
  EXPECT_EQ(library.CallInt(kGetPlayState, {player}), 0);
}

// The file exists only under its UTF-8 name, while the command gets the same name in GBK. The open
// can succeed only if the name is converted on the way, and the logged text shows the converted
// path. The upper-case extension still picks waveaudio.
TEST(OpenMedia, GbkNameReachesTheFileSystemAsUtf8AndTheCallerMayFreeIt) {
  Fixtures fixtures;
  const std::string utf8_path = fixtures.Wav("\xE6\xAD\x8C.WAV", 500);  // 歌.WAV
  const std::string gbk_path = fixtures.dir() + "/\xB8\xE8.WAV";
  Library library;
  const rt::ValueRecord player = library.Create(kMediaPlayType);
  const std::string alias = AliasOf(library, player);
  CommandLog log;
  char* name = strdup(gbk_path.c_str());
  EXPECT_EQ(library.CallInt(kOpenMedia, {player, rt::TextArg(name)}), 1);
  // Overwriting the buffer before freeing it makes a kept pointer show up as a wrong name; the
  // state query below must still find the file open.
  std::memset(name, 'x', std::strlen(name));
  free(name);
  // The last text is the open; the close that precedes it is not of interest here.
  EXPECT_EQ(log.Take(alias).back(), "open " + utf8_path + " type waveaudio alias %s");
  EXPECT_EQ(library.CallInt(kGetPlayState, {player}), 2);
}

// Seconds are cut off, not rounded: 205960 ms gives 205, and 999 ms gives 0. The same player is
// used throughout, each open replacing the file before it.
TEST(GetMediaLength, WholeSecondsTruncatedAfterSettingMilliseconds) {
  using test_support::Fixture;
  struct Case {
    Fixture fixture;
    int32_t seconds;
  };
  const Case cases[] = {{Fixture::k999ms, 0},
                        {Fixture::k1000ms, 1},
                        {Fixture::k1500ms, 1},
                        {Fixture::k205960ms, 205},
                        {Fixture::kVbrNoXing, 20}};
  Library library;
  const rt::ValueRecord player = library.Create(kMediaPlayType);
  const std::string alias = AliasOf(library, player);
  for (const Case& c : cases) {
    const std::string& path = test_support::FixturePath(c.fixture);
    ASSERT_EQ(library.CallInt(kOpenMedia, {player, rt::TextArg(path.c_str())}), 1) << path;
    // Created after the open and anew for each file, so the log holds just the two commands of the
    // length query. The time format must be set first, for the reply is then divided as
    // milliseconds.
    CommandLog log;
    EXPECT_EQ(library.CallInt(kGetMediaLength, {player}), c.seconds) << path;
    EXPECT_EQ(log.Take(alias), (Texts{"set %s time format milliseconds", "status %s length"}));
  }
  // A WAV of a length just under a whole second.
  Fixtures fixtures;
  const std::string wav = fixtures.Wav("1999.wav", 1999);
  ASSERT_EQ(library.CallInt(kOpenMedia, {player, rt::TextArg(wav.c_str())}), 1);
  EXPECT_EQ(library.CallInt(kGetMediaLength, {player}), 1);
  EXPECT_EQ(library.CallInt(kOpenMedia, {player, rt::TextArg("/nowhere.mp3")}), 0);
  EXPECT_EQ(library.CallInt(kGetMediaLength, {player}), 0);
}

// Starting at 2000 tells apart three mistakes: a start that is ignored, a position given in
// seconds, and a refusal. The upper bound leaves room for a slow machine yet stays below the
// file's 5000 ms.
TEST(GetPlayPosition, MillisecondsWhilePlayingAndMinusOneWhenRefused) {
  Fixtures fixtures;
  const std::string path = fixtures.Wav("five.wav", 5000);
  Library library;
  const rt::ValueRecord player = library.Create(kMediaPlayType);
  const std::string alias = AliasOf(library, player);
  EXPECT_EQ(library.CallInt(kGetPlayPosition, {player}), -1);
  ASSERT_EQ(library.CallInt(kOpenMedia, {player, rt::TextArg(path.c_str())}), 1);

  CommandLog log;
  EXPECT_EQ(library.CallInt(kPlayMedia, {player, rt::IntArg(2000), rt::AbsentArg()}), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int32_t position_ms = library.CallInt(kGetPlayPosition, {player});
  EXPECT_GE(position_ms, 2000);
  EXPECT_LT(position_ms, 4000);
  // Unlike the length query, the position query sends no time format command first.
  EXPECT_EQ(log.Take(alias), (Texts{"play %s from 2000", "status %s position"}));

  EXPECT_EQ(library.CallInt(kStopMedia, {player}), 1);
  // The device's own stop keeps its position, so a 0 here shows that the Stop command also goes
  // back to the start.
  EXPECT_EQ(library.CallInt(kGetPlayPosition, {player}), 0);
  EXPECT_EQ(library.CallInt(kGetPlayState, {player}), 2);
}

// Each row of calls varies the window argument: absent, left out, a live unit without a widget, a
// unit that does not exist, and a plain number. All must send the bare "play" text and report
// success. The player is never stopped between rows, so later rows play a device that is already
// playing.
TEST(PlayMedia, AWindowArgumentThatNamesNoLiveWindowChangesNothingSent) {
  Fixtures fixtures;
  const std::string path = fixtures.Wav("three.wav", 3000);
  Library library;
  const rt::ValueRecord player = library.Create(kMediaPlayType);
  // A wave display is a real unit that can be looked up, but its widget is null, so it names no
  // window.
  const rt::ValueRecord faceless = library.Create(kWaveInType);
  const std::string alias = AliasOf(library, player);
  ASSERT_EQ(library.CallInt(kOpenMedia, {player, rt::TextArg(path.c_str())}), 1);
  const std::vector<std::vector<rt::ValueRecord>> calls = {
      {player, rt::IntArg(-1), rt::AbsentArg()},
      {player, rt::IntArg(-1)},
      {player, rt::AbsentArg(), rt::AbsentArg()},  // an absent start is no start
      {player, rt::IntArg(-1), faceless},
      {player, rt::IntArg(-1), rt::UnitRef(0x52010001, 0x1601FFFF, 0x00010001)},
      {player, rt::IntArg(-1), rt::IntArg(0)},
  };
  CommandLog log;
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(library.CallInt(kPlayMedia, calls[i]), 1) << i;
    EXPECT_EQ(log.Take(alias), (Texts{"play %s"})) << i;
  }
}

TEST(MediaPlayer, AliasesAreOwnAndDestructionClosesTheDevice) {
  Fixtures fixtures;
  const std::string path = fixtures.Wav("two.wav", 2000);
  Library library;
  const rt::ValueRecord one = library.Create(kMediaPlayType);
  const rt::ValueRecord two = library.Create(kMediaPlayType);
  const std::string alias_one = AliasOf(library, one);
  const std::string alias_two = AliasOf(library, two);
  EXPECT_NE(alias_one, alias_two);
  for (const std::string& alias : {alias_one, alias_two}) {
    EXPECT_FALSE(alias.empty());
    // An alias is one word inside a command text, so a space or control character would break the
    // command apart. Bytes from 0x80 up fail this test whether char is signed or not.
    for (const char c : alias) EXPECT_TRUE(c > ' ' && c < 0x7F) << alias;
  }
  ASSERT_EQ(library.CallInt(kOpenMedia, {one, rt::TextArg(path.c_str())}), 1);
  ASSERT_EQ(library.CallInt(kOpenMedia, {two, rt::TextArg(path.c_str())}), 1);

  CommandLog log;
  // Only the destroyed player may send a close; the second one has the same file open and must
  // stay at state 2.
  library.Destroy(one);
  EXPECT_EQ(log.Take(alias_one), (Texts{"close %s"}));
  EXPECT_EQ(library.CallInt(kGetPlayState, {two}), 2);
  // The closed alias is free: a query on it is refused.
  char reply[64] = {};
  // This goes straight to the control interface, since the player that owned the alias no longer
  // exists to be asked.
  EXPECT_NE(mci::SendString(("status " + alias_one + " mode").c_str(), reply, sizeof reply),
            mci::kSuccess);
}

// Two kinds of wrong reference are tried: a live unit of another type, and a reference that
// carries the player's type code but matches no unit. The second shows that the type code alone is
// not enough. Both must be refused before any command text is sent, hence the empty log at the
// end.
TEST(MediaCommands, AUnitThatIsNoPlayerGivesTheRefusalValues) {
  Library library;
  const rt::ValueRecord wave = library.Create(kWaveInType);
  const rt::ValueRecord missing = rt::UnitRef(0x52010001, 0x1601FFFF, kMediaPlayType);
  CommandLog log;
  for (const rt::ValueRecord& ref : {wave, missing}) {
    EXPECT_EQ(library.CallInt(kOpenMedia, {ref, rt::TextArg("/a.mp3")}), 0);
    EXPECT_EQ(library.CallInt(kPlayMedia, {ref, rt::IntArg(-1), rt::AbsentArg()}), 0);
    EXPECT_EQ(library.CallInt(kGetMediaLength, {ref}), 0);
    EXPECT_EQ(library.CallInt(kStopMedia, {ref}), 0);
    EXPECT_EQ(library.CallInt(kGetPlayState, {ref}), 0);
    EXPECT_EQ(library.CallInt(kGetPlayPosition, {ref}), -1);
  }
  EXPECT_TRUE(log.Take("\x01").empty());
}

}  // namespace
}  // namespace mmtest
