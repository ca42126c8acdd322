// The six handlers on the real program: Open, drops, Play, Pause, Stop and
// what the tick then shows, with the texts that reach the media layer.
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <filesystem>

#include "program_fixture.h"
#include "test_support/fixtures.h"
#include "test_support/pulse_server.h"
#include "test_support/recording.h"
#include "runtime/host.h"
#include "text/gbk.h"

namespace handlers_test {
namespace {

using Texts = std::vector<std::string>;

// Drives the player through its buttons, file dialog and drops, and checks the command texts sent,
// the text boxes, the slider and the sound heard. Single tests cover one situation each, while the
// table of sequences runs through ProgramSequence, one test per row. A bare Sent() discards
// earlier texts so that the next comparison sees one action only. The state box is mostly read
// after a fresh tick, since the tick is what writes the device's state there. Two tests switch the
// audio sink to a sound server of their own before opening a file and put the fake sink back
// afterwards.
const char kPlayButton[] = "\xE6\x92\xAD\xE6\x94\xBE";   // 播放
const char kPauseButton[] = "\xE6\x9A\x82\xE5\x81\x9C";  // 暂停
const char kStopButton[] = "\xE5\x81\x9C\xE6\xAD\xA2";   // 停止
const char kPlaying[] = "\xE6\x92\xAD\xE6\x94\xBE\xE7\x8A\xB6\xE6\x80\x81";  // 播放状态
const char kStopped[] = "\xE5\x81\x9C\xE6\xAD\xA2\xE7\x8A\xB6\xE6\x80\x81";  // 停止状态
const char kUnknown[] = "\xE6\x9C\xAA\xE7\x9F\xA5\xE7\x8A\xB6\xE6\x80\x81";  // 未知状态

std::string Gbk(const std::string& utf8) { return text::Utf8ToGbk(utf8); }
std::string OpenText(const std::string& path) { return "open " + path + " type MPEGvideo alias %s"; }

// The caller owns the result; a drop only borrows it by reference.
QMimeData* UriList(const std::vector<std::string>& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const std::string& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
  data->setUrls(urls);
  return data;
}

TEST_F(Program, OpenConfirmedShowsThePathAndOpensTheFileStopped) {
  EXPECT_EQ(StateAtNextTick(), Gbk(kUnknown));
  int filter_count = 0;
  Open([&](QFileDialog& dialog) {
    filter_count = static_cast<int>(dialog.nameFilters().size());
    dialog.selectFile(QString::fromStdString(Files().mp3));
    static_cast<QDialog&>(dialog).accept();
  });
  EXPECT_EQ(filter_count, 1);
  EXPECT_EQ(ReadText(player::kPathBox, 8), Gbk(Files().mp3));
  // This covers everything since SetUp, so it also shows that a close goes out before the first
  // open, when no file is open yet.
  EXPECT_EQ(Sent(), (Texts{"close %s", OpenText(Files().mp3)}));
  EXPECT_EQ(StateAtNextTick(), Gbk(kStopped));
  EXPECT_EQ(ReadInt(player::kProgressSlider, 19), 0);
}

TEST_F(Program, OpenCancelledChangesNothingAndAPlayingFilePlaysOn) {
  Open([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(ReadText(player::kPathBox, 8), "");
  // Property 10 of the file dialog is its file name. A cancelled dialog leaves it as empty as the
  // path box.
  EXPECT_EQ(ReadText(player::kFileDialog, 10), "");
  EXPECT_EQ(Sent(), Texts{});
  EXPECT_EQ(StateAtNextTick(), Gbk(kUnknown));

  OpenFile(Files().mp3);
  Click(kPlayButton);
  EXPECT_TRUE(WaitForState(kPlaying));
  // Drops the texts of the open and the play, so the empty list below speaks for the cancelled
  // dialog alone.
  Sent();
  Open([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(Sent(), Texts{});
  EXPECT_EQ(StateAtNextTick(), Gbk(kPlaying));
  EXPECT_EQ(ReadText(player::kPathBox, 8), Gbk(Files().mp3));
}

TEST_F(Program, SecondOpenOffersTheLastPathAndStopsWhatPlays) {
  EXPECT_EQ(OpenFile(Files().mp3), "");
  Click(kPlayButton);
  EXPECT_TRUE(WaitForState(kPlaying));
  const std::string offered = OpenFile(Files().other_mp3);
  // The dialog offers the bare file name, although the path box shows the full path.
  EXPECT_EQ(offered, std::filesystem::path(Files().mp3).filename().string());
  EXPECT_EQ(ReadText(player::kPathBox, 8), Gbk(Files().other_mp3));
  EXPECT_EQ(StateAtNextTick(), Gbk(kStopped));
  // The filter is the same text however often Open runs.
  EXPECT_EQ(ReadText(player::kFileDialog, 11), Gbk("MP3文件（*mp3）|*.mp3"));
}

TEST_F(Program, ConfirmingTheOpenFileReopensItStoppedAtTheStart) {
  OpenFile(Files().mp3);
  Click(kPlayButton);
  EXPECT_TRUE(WaitForState(kPlaying));
  // Over a second of playing, so that the position is at least 1 and its return to 0 below means
  // something.
  QTest::qWait(1300);
  ASSERT_GE(ReadInt(player::kProgressSlider, 19), 1);
  Sent();
  EXPECT_EQ(OpenFile(Files().mp3), std::filesystem::path(Files().mp3).filename().string());
  EXPECT_EQ(Sent(), (Texts{"close %s", OpenText(Files().mp3)}));
  EXPECT_EQ(StateAtNextTick(), Gbk(kStopped));
  EXPECT_EQ(ReadInt(player::kProgressSlider, 19), 0);
  // After 400 ms a playing file would still count 0 whole seconds, so it is the state check that
  // would notice playback.
  QTest::qWait(400);
  EXPECT_EQ(StateAtNextTick(), Gbk(kStopped)) << "the reopened file plays by itself";
  EXPECT_EQ(ReadInt(player::kProgressSlider, 19), 0);
}

TEST_F(Program, ATypedWavNameOpensOnTheWaveDevice) {
  const std::string wav = test_support::FixturePath(test_support::Fixture::kWav);
  Open([&](QFileDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    // Typed, not picked from the list: the filter shows only MP3 files.
    name->setText(QString::fromStdString(wav));
    static_cast<QDialog&>(dialog).accept();
  });
  EXPECT_EQ(ReadText(player::kPathBox, 8), Gbk(wav));
  // The same Open handler picks waveaudio for this name, where an .mp3 gets MPEGvideo.
  EXPECT_EQ(Sent(), (Texts{"close %s", "open " + wav + " type waveaudio alias %s"}));
  EXPECT_EQ(StateAtNextTick(), Gbk(kStopped));
}

TEST_F(Program, OpenOfAFileTheDeviceCannotReadShowsThePathAndUnknownState) {
  OpenFile(Files().mp3);
  OpenFile(Files().garbage);
  EXPECT_EQ(ReadText(player::kPathBox, 8), Gbk(Files().garbage));
  const Texts sent = Sent();
  // Guards the index below: with fewer than two texts, size() - 2 would wrap around. The list
  // holds both opens, and its last two entries belong to the garbage file.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2], "close %s");
  EXPECT_EQ(StateAtNextTick(), Gbk(kUnknown));
  Click(kPlayButton);
  EXPECT_EQ(ReadInt(player::kProgressSlider, 18), 0);
  EXPECT_EQ(StateAtNextTick(), Gbk(kUnknown));
}

TEST_F(Program, DropOfOneFileOpensItAndPresetsTheDialog) {
  std::unique_ptr<QMimeData> data(UriList({Files().mp3}));
  ASSERT_TRUE(Drop(*data));
  // Until the next tick the state box shows the dropped path.
  EXPECT_EQ(ReadText(player::kStateBox, 8), Gbk(Files().mp3));
  // A drop leaves the path box alone, unlike a confirmed Open.
  EXPECT_EQ(ReadText(player::kPathBox, 8), "");
  EXPECT_EQ(Sent(), (Texts{"close %s", OpenText(Files().mp3)}));
  EXPECT_EQ(StateAtNextTick(), Gbk(kStopped));
  std::string offered;
  // The dialog is rejected, so the name it offers can only come from the drop.
  Open([&](QFileDialog& dialog) {
    if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit")) offered = edit->text().toStdString();
    dialog.reject();
  });
  EXPECT_EQ(offered, std::filesystem::path(Files().mp3).filename().string());
  Click(kPlayButton);
  EXPECT_TRUE(WaitForState(kPlaying));
}

TEST_F(Program, DropOfTwoFilesOpensNothingAndKeepsTheJoinedText) {
  OpenFile(Files().mp3);
  std::unique_ptr<QMimeData> data(UriList({Files().mp3, Files().other_mp3}));
  ASSERT_TRUE(Drop(*data));
  // With two files every path ends in CR LF, the last one included. A single path is stored
  // without a line end, as the folder test shows.
  const std::string joined = Gbk(Files().mp3) + "\r\n" + Gbk(Files().other_mp3) + "\r\n";
  EXPECT_EQ(ReadText(player::kFileDialog, 10), joined);
  EXPECT_EQ(StateAtNextTick(), Gbk(kUnknown));
  Click(kPlayButton);
  EXPECT_EQ(StateAtNextTick(), Gbk(kUnknown));
}

TEST_F(Program, DropOfAFolderClosesTheOpenFile) {
  OpenFile(Files().mp3);
  // The folder's name ends in .mp3, so the drop gets as far as a single plausible path.
  std::unique_ptr<QMimeData> data(UriList({Files().folder}));
  ASSERT_TRUE(Drop(*data));
  EXPECT_EQ(ReadText(player::kFileDialog, 10), Gbk(Files().folder));
  EXPECT_EQ(StateAtNextTick(), Gbk(kUnknown));
}

TEST_F(Program, DropOfNoFileEmptiesTheNameAndClosesTheOpenFile) {
  OpenFile(Files().mp3);
  Sent();
  QMimeData data;
  data.setData("text/uri-list", QByteArray());
  if (!Drop(data)) GTEST_SKIP() << "the drop target refuses a drop that lists no file";
  EXPECT_EQ(ReadText(player::kFileDialog, 10), "");
  // The empty name leaves two spaces after "open". Sent() still finds the alias, because it takes
  // the word after the last space.
  EXPECT_EQ(Sent(), (Texts{"close %s", "open  type MPEGvideo alias %s"}));
  EXPECT_EQ(StateAtNextTick(), Gbk(kUnknown));
}

TEST_F(Program, PlayWithNothingOpenSetsTheRangeZeroToOne) {
  Click(kPlayButton);
  // All three texts go out even though no device is open to answer them.
  EXPECT_EQ(Sent(), (Texts{"play %s", "set %s time format milliseconds", "status %s length"}));
  // The stored maximum is 0 while the widget's range becomes 0 to 1, so the two are checked
  // separately.
  EXPECT_EQ(ReadInt(player::kProgressSlider, 18), 0);
  EXPECT_EQ(slider_->minimum(), 0);
  EXPECT_EQ(slider_->maximum(), 1);
  EXPECT_EQ(StateAtNextTick(), Gbk(kUnknown));
  EXPECT_EQ(slider_->value(), 0);
}

TEST_F(Program, PlaySetsTheLengthAndTheThumbFollowsTheSeconds) {
  OpenFile(Files().short_mp3);
  Click(kPlayButton);
  // 3500 ms count as 3 whole seconds. With a real length the range starts at 1, not at 0 as when
  // nothing is open.
  EXPECT_EQ(ReadInt(player::kProgressSlider, 18), 3);
  EXPECT_EQ(slider_->minimum(), 1);
  EXPECT_EQ(slider_->maximum(), 3);
  EXPECT_TRUE(WaitForState(kPlaying));
  // Twice: playback goes on, the same maximum.
  Click(kPlayButton);
  EXPECT_EQ(ReadInt(player::kProgressSlider, 18), 3);
  QTest::qWait(1300);
  EXPECT_GE(ReadInt(player::kProgressSlider, 19), 1);
}

// Click sequences: the texts each click sends and the state box at the next tick.
enum class Action { kPlay, kPause, kStop, kOpenOther };
// One click, the exact texts it must send in order, and the state expected at the next tick.
struct Step {
  Action click;
  Texts sent;
  const char* state;  // null: as the device reports
};
// With file_open set, a file is opened before the first step and its texts are discarded. The name
// also becomes part of the test's name.
struct Sequence {
  const char* name;
  bool file_open;
  std::vector<Step> steps;
};

// Names the sequence in failure messages instead of dumping its bytes.
void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

class ProgramSequence : public Program, public ::testing::WithParamInterface<Sequence> {};

const Texts kPlayTexts{"play %s", "set %s time format milliseconds", "status %s length"};
const Step kPlayStep{Action::kPlay, kPlayTexts, kPlaying};
// One button, two meanings: Pause sends "pause" or "resume" depending on the clicks before it. A
// paused file is shown with the stopped state.
const Step kPausePauses{Action::kPause, {"pause %s"}, kStopped};
const Step kPauseResumes{Action::kPause, {"resume %s"}, kPlaying};
const Step kStopStep{Action::kStop, {"stop %s", "seek %s to start"}, kStopped};

// The rows pin down when Pause means resume. A pause sets it up, and a resume (B, C) or a Play (F)
// clears it. Stop and opening another file leave it: in B and G the first Pause after them still
// sends "resume", while in H, with no pause before the Stop, it sends "pause". C shows the same
// alternation with nothing open, and D shows that Stop then sends no seek.
const Sequence kSequences[] = {
    {"A", true, {kPlayStep, kPausePauses, kPauseResumes}},
    {"B", true,
     {kPlayStep, kPausePauses, kStopStep, {Action::kPause, {"resume %s"}, nullptr},
      {Action::kPause, {"pause %s"}, nullptr}}},
    {"C", false, {{Action::kPause, {"pause %s"}, kUnknown}, {Action::kPause, {"resume %s"}, kUnknown}}},
    {"D", false, {{Action::kStop, {"stop %s"}, kUnknown}}},
    {"E", true, {kPlayStep, kPausePauses, kStopStep, kPlayStep}},
    {"F", true, {kPlayStep, kPausePauses, kPlayStep, kPausePauses}},
    {"G", true,
     {kPlayStep, kPausePauses, {Action::kOpenOther, {"close %s", "<open>"}, nullptr},
      {Action::kPause, {"resume %s"}, nullptr}}},
    {"H", true, {kPlayStep, kStopStep, {Action::kPause, {"pause %s"}, nullptr}}},
};

TEST_P(ProgramSequence, SendsTheTextsAndTheTickShowsTheState) {
  const Sequence& sequence = GetParam();
  if (sequence.file_open) OpenFile(Files().mp3);
  Sent();
  for (size_t i = 0; i < sequence.steps.size(); ++i) {
    const Step& step = sequence.steps[i];
    switch (step.click) {
      case Action::kPlay: Click(kPlayButton); break;
      case Action::kPause: Click(kPauseButton); break;
      case Action::kStop: Click(kStopButton); break;
      case Action::kOpenOther: OpenFile(Files().other_mp3); break;
    }
    // A copy, because the table's "<open>" stands for a text whose path is known only once the
    // temp folder exists.
    Texts expected = step.sent;
    for (std::string& text : expected) {
      if (text == "<open>") text = OpenText(Files().other_mp3);
    }
    EXPECT_EQ(Sent(), expected) << "step " << i;
    if (step.state != nullptr) {
      EXPECT_EQ(StateAtNextTick(), Gbk(step.state)) << "step " << i;
    }
    // Without an open file Stop sends no seek, so the position is checked only for the other rows.
    if (step.click == Action::kStop && sequence.file_open) {
      EXPECT_EQ(ReadInt(player::kProgressSlider, 19), 0) << "step " << i;
    }
    Sent();
  }
}

INSTANTIATE_TEST_SUITE_P(, ProgramSequence, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<Sequence>& param_info) {
                           // GoogleTest needs these names to be unique and made of letters, digits
                           // and underscores.
                           return std::string(param_info.param.name);
                         });

TEST_F(Program, PlayIsHeardPauseAndStopSilenceIt) {
  test_support::PulseServer server;
  ASSERT_TRUE(server.running());
  // Set before the file is opened below, and with overwrite on, since main has already given the
  // variable a value.
  setenv("ZORVAK_AUDIO_SINK", server.GstSinkDescription().c_str(), 1);
  const std::string wav_path = Files().mp3 + ".heard.wav";
  {
    test_support::MonitorRecorder recorder(server, wav_path);
    QTest::qWait(300);  // the recorder connects; silence before Play
    OpenFile(Files().mp3);
    Click(kPlayButton);
    EXPECT_TRUE(WaitForState(kPlaying));
    QTest::qWait(1500);
    EXPECT_GE(slider_->value(), 1);
    Click(kPauseButton);
    EXPECT_TRUE(WaitForState(kStopped));
    QTest::qWait(700);
    Click(kStopButton);
    QTest::qWait(300);
    EXPECT_EQ(slider_->value(), slider_->minimum());
    recorder.Stop();
  }
  // Put back before the assertions that can end the test early, so later tests do not inherit a
  // sink whose server is gone.
  setenv("ZORVAK_AUDIO_SINK", "fakesink sync=true", 1);
  const test_support::Wav heard = test_support::ReadWav(wav_path);
  // The fixed waits alone add up to 300 + 1500 + 700 + 300 = 2800 ms.
  ASSERT_GT(heard.DurationMs(), 2500);
  // About 1.5 s of tone; nothing while paused or stopped.
  const int64_t sound_ms = test_support::NonSilentMs(heard);
  EXPECT_GE(sound_ms, 1200);
  EXPECT_LE(sound_ms, 2300);
}

// A second Play while playing goes on from where it is: the position keeps
// counting, and the short track is heard once, not restarted.
TEST_F(Program, PlayWhilePlayingDoesNotRestartTheTrack) {
  test_support::PulseServer server;
  ASSERT_TRUE(server.running());
  setenv("ZORVAK_AUDIO_SINK", server.GstSinkDescription().c_str(), 1);
  const std::string wav_path = Files().short_mp3 + ".twice.wav";
  int32_t before = -1, after = -1;
  {
    test_support::MonitorRecorder recorder(server, wav_path);
    QTest::qWait(300);
    OpenFile(Files().short_mp3);
    Click(kPlayButton);
    EXPECT_TRUE(WaitForState(kPlaying));
    QTest::qWait(2300);
    // A tick refreshes the slider, so the value read next is current: about 2 after 2.3 s.
    StateAtNextTick();
    before = slider_->value();
    Click(kPlayButton);
    EXPECT_EQ(StateAtNextTick(), Gbk(kPlaying));
    after = slider_->value();
    // The end of the track: 3.5 s from the first Play, or 2.3 s later on a restart.
    EXPECT_TRUE(WaitForState(kStopped));
    QTest::qWait(500);
    recorder.Stop();
  }
  setenv("ZORVAK_AUDIO_SINK", "fakesink sync=true", 1);
  EXPECT_GE(before, 2);
  // After a restart the slider would be back near its start, below the earlier reading.
  EXPECT_GE(after, before) << "the second Play went back to the start";
  const test_support::Wav heard = test_support::ReadWav(wav_path);
  ASSERT_GT(heard.DurationMs(), 3500);
  const int64_t sound_ms = test_support::NonSilentMs(heard);
  EXPECT_GE(sound_ms, 3000);
  // A restart at about 2.3 s would give some 2.3 + 3.5 = 5.8 s of sound, well past this bound.
  EXPECT_LE(sound_ms, 4300) << "more than the track's 3.5 s was heard";
}

TEST_F(Program, NoTextLeaksOverTicksOpensAndDrops) {
  OpenFile(Files().mp3);
  Click(kPlayButton);
  // Counted with a file open and playing, so the texts the program keeps in that state are part of
  // the baseline.
  const size_t live_before = rt::host::LiveBlocks();
  // Calls the tick handler directly, which gives a thousand ticks without waiting for the timer.
  for (int i = 0; i < 1000; ++i) player::Handlers().entries[player::kHandlerTimerTick](nullptr, 0);
  for (int i = 0; i < 50; ++i) OpenFile(i % 2 == 0 ? Files().mp3 : Files().other_mp3);
  std::unique_ptr<QMimeData> one(UriList({Files().mp3}));
  std::unique_ptr<QMimeData> two(UriList({Files().mp3, Files().other_mp3}));
  // Alternates one file and two, so both the opening path and the joined-text path replace the
  // stored name repeatedly.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(Drop(i % 2 == 0 ? *one : *two));
  Open([](QFileDialog& dialog) { dialog.reject(); });
  // Exact equality: the stored texts may differ from those at the baseline, but not the number of
  // live blocks.
  EXPECT_EQ(rt::host::LiveBlocks(), live_before);
}

}  // namespace
}  // namespace handlers_test
