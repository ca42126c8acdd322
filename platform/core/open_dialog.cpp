// Showing the file dialog: the settings as they stand become a modal toolkit file dialog.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "core/dialog_hook.h"
#include "file_dialog.h"
#include "services.h"
#include "text/gbk.h"

namespace core {
namespace {

// The initial file name keeps to what the dialog's name buffer held, its zero excluded.
constexpr size_t kInitialNameLimit = 259;

DialogShownHook& Hook() {
  static DialogShownHook hook;
  return hook;
}

bool IsLeadByte(uint8_t b) { return b >= 0x81 && b <= 0xFE; }

// Bytes of the character starting at `at`: GB18030 adds four-byte characters
// (lead, digit, lead, digit) to GBK's one- and two-byte ones.
size_t CharWidth(const std::string& gbk, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(gbk[i]); };
  if (!IsLeadByte(byte(at)) || at + 1 >= gbk.size()) return 1;
  const bool four = byte(at + 1) >= 0x30 && byte(at + 1) <= 0x39 && at + 3 < gbk.size();
  return four ? 4 : 2;
}

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::string CutGbk(const std::string& gbk, size_t limit) {
  size_t end = 0;
  while (end < gbk.size()) {
    const size_t width = CharWidth(gbk, end);
    if (end + width > limit) break;
    end += width;
  }
  return gbk.substr(0, end);
}

// Bars separate descriptions and patterns; a bar inside a double-byte character is not one.
std::vector<std::string> SplitAtBars(const std::string& gbk) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < gbk.size(); ++i) {
    const char c = gbk[i];
    if (c == '|') {
      parts.emplace_back();
    } else {
      parts.back() += c;
      if (IsLeadByte(static_cast<uint8_t>(c)) && i + 1 < gbk.size()) parts.back() += gbk[++i];
    }
  }
  return parts;
}

bool Exists(const QByteArray& native, bool* is_dir = nullptr) {
  struct stat st {};
  if (stat(native.constData(), &st) != 0) return false;
  if (is_dir) *is_dir = S_ISDIR(st.st_mode);
  return true;
}

// The one entry of `folder` that the toolkit shows as `shown`; empty when there
// is none, or more than one and the choice cannot be told.
QByteArray EntryShownAs(const QByteArray& folder, const QString& shown) {
  DIR* dir = opendir(folder.isEmpty() ? "." : folder.constData());
  if (!dir) return {};
  QByteArray found;
  int matches = 0;
  while (const dirent* entry = readdir(dir)) {
    if (QFile::decodeName(entry->d_name) == shown && ++matches == 1) found = entry->d_name;
  }
  closedir(dir);
  return matches == 1 ? found : QByteArray();
}

// The toolkit decodes file names as UTF-8 and shows each byte that is not as
// U+FFFD, with no way back to the bytes. A chosen path that does not exist as
// it reads is looked up a component at a time: a component with U+FFFD in it
// is the folder's one entry that the toolkit shows so.
QByteArray NativeName(const QString& path) {
  const QByteArray direct = QFile::encodeName(path);
  if (!path.contains(QChar::ReplacementCharacter) || Exists(direct)) return direct;
  QByteArray native = path.startsWith('/') ? "/" : "";
  const QStringList parts = path.split('/', Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < parts.size(); ++i) {
    QByteArray part = QFile::encodeName(parts[i]);
    if (parts[i].contains(QChar::ReplacementCharacter) && !Exists(native + part)) {
      const QByteArray found = EntryShownAs(native, parts[i]);
      if (!found.isEmpty()) part = found;
    }
    native += part;
    if (i + 1 < parts.size()) native += '/';
  }
  return native;
}

// The toolkit's own check that a chosen file exists goes by the decoded name,
// so it refuses a file whose name is not UTF-8; such a file is taken here.
class OpenFileDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  void accept() override {
    if (fileMode() == QFileDialog::ExistingFile) {
      const QStringList chosen = selectedFiles();
      bool is_dir = true;
      if (chosen.size() == 1 && !QFileInfo::exists(chosen.front()) &&
          Exists(NativeName(chosen.front()), &is_dir) && !is_dir) {
        QDialog::accept();
        return;
      }
    }
    QFileDialog::accept();
  }
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

void SetDialogShownHook(DialogShownHook hook) { Hook() = std::move(hook); }

// The list of file types as toolkit name filters, "description (patterns)". The
// working copy loses trailing white space and ends in "||"; the list ends at
// the first empty description or pattern. The stored filter is not changed.
QStringList NameFilters(const std::string& filter) {
  std::string work = filter;
  while (!work.empty() && IsBlank(work.back())) work.pop_back();
  if (work.size() < 2 || work.compare(work.size() - 2, 2, "||") != 0) work += "||";
  const std::vector<std::string> parts = SplitAtBars(work);
  QStringList filters;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() || parts[i + 1].empty()) break;
    QString patterns = ToQt(parts[i + 1]);
    patterns.replace(';', ' ');
    filters << ToQt(parts[i]) + " (" + patterns.simplified() + ")";
  }
  return filters;
}

std::optional<std::string> ShowFileDialog(const FileDialogUnit& unit) {
  const FileDialogSettings& s = unit.settings();
  const int32_t kind = s.words[kKind];
  if (kind != 0 && kind != 1) return std::nullopt;  // the font and help kinds show no file dialog

  // On the heap: should the window go while the dialog runs, it takes the dialog with it.
  QPointer<QFileDialog> owner = new OpenFileDialog(unit.window());
  QFileDialog& dialog = *owner;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The type box shows the description alone, as the filter text gives it.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  // Patterns match without regard to letter case: "*.mp3" lists "SONG.MP3".
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (kind == 0) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // One file; the toolkit's dialog has no read-only box to hide.
    dialog.setFileMode(s.Switch(kFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !s.Switch(kOverwritePrompt));
  }

  const QStringList filters = NameFilters(s.texts[kFilter]);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const auto start = static_cast<qsizetype>(std::max(s.words[kFilterIndex], 0));
    dialog.selectNameFilter(filters.value(start, filters.front()));
  }
  if (!s.texts[kTitle].empty()) dialog.setWindowTitle(ToQt(s.texts[kTitle]));
  if (!s.texts[kFolder].empty()) dialog.setDirectory(ToQt(s.texts[kFolder]));
  if (!s.texts[kDefaultExtension].empty()) dialog.setDefaultSuffix(ToQt(s.texts[kDefaultExtension]));
  if (!s.texts[kFileName].empty())
    dialog.selectFile(ToQt(CutGbk(s.texts[kFileName], kInitialNameLimit)));

  if (Hook()) {
    // Fires inside the dialog's own loop, once it is shown.
    DialogShownHook hook = Hook();
    QTimer::singleShot(0, &dialog, [&dialog, hook] { hook(dialog); });
  }
  // A path of any length is taken: refusing a chosen file for its length would lose the user's choice.
  const int outcome = dialog.exec();
  if (!owner) return std::nullopt;
  const QStringList chosen = owner->selectedFiles();
  delete owner.data();
  // The dialog's folder model and icons leave megabytes freed but held by the
  // allocator, which a file played next would carry as resident memory.
  malloc_trim(0);
  // Without a window manager nobody hands the keyboard back to the window.
  if (QWidget* window = unit.window(); window != nullptr && window->isVisible()) window->activateWindow();
  if (outcome != QDialog::Accepted || chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  const QByteArray native = NativeName(QDir::toNativeSeparators(chosen.front()));
  return text::FileNameToGbk(std::string_view(native.constData(), static_cast<size_t>(native.size())));
}

}  // namespace core
