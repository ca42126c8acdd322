// The real program for the handlers' tests: runtime, libraries, the player's
// description and window on offscreen Qt, the media layer on a fake clocked sink.
#pragma once

#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "player/program.h"

namespace handlers_test {

class Program : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Clicks the button with this caption (UTF-8) as a user would.
  void Click(const char* caption_utf8);
  // Clicks Open; `choose` runs on the shown dialog and accepts or rejects it.
  void Open(const std::function<void(QFileDialog&)>& choose);
  // Clicks Open and confirms `path` (UTF-8); returns the initial name offered.
  std::string OpenFile(const std::string& path_utf8);
  // Drops on the main window; false when the drop was refused.
  bool Drop(const QMimeData& data);

  // A text property read through the runtime, as GBK.
  std::string ReadText(rt::UnitId unit, rt::PropertyIndex index);
  int32_t ReadInt(rt::UnitId unit, rt::PropertyIndex index);
  // The state box's text once the next tick has written it (GBK).
  std::string StateAtNextTick();
  // Waits until the state box shows `utf8`; false after a bound.
  bool WaitForState(const char* utf8);

  // Command texts sent since the last call, the alias as "%s", without the
  // tick's two queries.
  std::vector<std::string> Sent();

  QWidget* window_ = nullptr;
  QSlider* slider_ = nullptr;
  std::string dir_;

 private:
  std::vector<std::string> sent_;
};

// Test files, made once per process in a temp folder.
struct Media {
  std::string mp3;        // 10 s
  std::string other_mp3;  // 10 s
  std::string short_mp3;  // 3.5 s
  std::string garbage;    // .mp3 holding no audio
  std::string folder;
};
const Media& Files();

}  // namespace handlers_test
