// File dialog component: holds the settings from which a dialog is built when it is shown.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <string>

#include "runtime/library.h"

namespace core {

// Positions in FileDialogSettings::words, in the settings block's order.
enum DialogWord : int {
  kKind, kFilterIndex, kCreatePrompt, kFileMustExist, kOverwritePrompt, kPathMustExist,
  kKeepFolder, kFontColour, kBold, kItalic, kStrikeout, kUnderline, kFontSize, kHelpCommand,
  kHelpTopic, kWordCount
};
// Positions in FileDialogSettings::texts, in the settings block's order.
enum DialogText : int {
  kTitle, kFileName, kFilter, kFolder, kDefaultExtension, kFontName, kHelpFile, kTextCount
};

struct FileDialogSettings {
  int32_t words[kWordCount] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::string texts[kTextCount];  // GBK
  bool Switch(DialogWord w) const { return words[w] == 1; }  // only exactly 1 counts as on
};

class FileDialogUnit final : public rt::Unit {
 public:
  FileDialogUnit(const rt::CreateArgs& args, FileDialogSettings settings)
      : window_(args.parent ? args.parent->window() : nullptr), settings_(std::move(settings)) {}

  bool ReadProperty(int32_t own_index, int32_t member, uint64_t& value) override;
  bool WriteProperty(int32_t own_index, int32_t member, uint64_t value) override;

  FileDialogSettings& settings() { return settings_; }
  const FileDialogSettings& settings() const { return settings_; }
  // The window the dialog is modal to; null once it is gone.
  QWidget* window() const { return window_; }

 private:
  QPointer<QWidget> window_;
  FileDialogSettings settings_;
};

// The list of file types that a filter text gives, as toolkit name filters.
QStringList NameFilters(const std::string& filter);

// Shows the dialog modally and gives the chosen full path (GBK), or nothing
// when the user cancelled or the dialog could not be shown.
std::optional<std::string> ShowFileDialog(const FileDialogUnit& unit);

}  // namespace core
