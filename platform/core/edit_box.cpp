// Edit box: one line of GBK text on a QLineEdit; event 0 when its content changes.
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>

#include <algorithm>
#include <limits>

#include "caret_rest.h"
#include "components.h"
#include "services.h"
#include "runtime/settings_block.h"

namespace core {
namespace {

constexpr uint32_t kHighestVersion = 2;
constexpr int32_t kContent = 0;  // own property numbers
constexpr int32_t kContentChanged = 0;

// Settings block, all words 32-bit little-endian after the version word:
//   version 1: content (counted text), alignment (0 left, 1 centre, 2 right),
//              read-only (1 on), password masking (1 on), length limit (0 none)
//   version 2: adds selection start and selection length.
struct EditBoxSettings {
  std::string content;
  int32_t alignment = 0;
  int32_t read_only = 0;
  int32_t password = 0;
  int32_t max_length = 0;
  int32_t selection_start = 0;
  int32_t selection_length = 0;
};

// The selection is hidden while the box does not have the keyboard focus: it
// is then painted in the colours of plain text. The selection itself stays,
// and shows again when the focus comes back (the toolkit keeps it when the
// window loses the focus, and while a context menu is open).
class Line final : public QLineEdit {
 public:
  explicit Line(QWidget* parent) : QLineEdit(parent) { ShowSelection(false); }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    ShowSelection(true);
    QLineEdit::focusInEvent(event);
  }
  void focusOutEvent(QFocusEvent* event) override {
    if (event->reason() != Qt::PopupFocusReason) ShowSelection(false);
    QLineEdit::focusOutEvent(event);
  }

 private:
  void ShowSelection(bool shown) {
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    QPalette p = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      p.setColor(group, QPalette::Highlight,
                 (shown ? inherited : p).color(group, shown ? QPalette::Highlight : QPalette::Base));
      p.setColor(group, QPalette::HighlightedText,
                 (shown ? inherited : p).color(group, shown ? QPalette::HighlightedText : QPalette::Text));
    }
    setPalette(p);
  }
};

// No limit given: as long as the toolkit can hold (its own default would cut at 32,767).
constexpr int kNoLimit = std::numeric_limits<int>::max();

bool ReadSettings(const rt::CreateArgs& args, EditBoxSettings& s) {
  rt::SettingsBlock block(args.block, args.block_size);
  if (block.empty()) return true;
  uint32_t version = 0;
  if (!block.Version(kHighestVersion, version)) return false;
  if (version >= 1 && !(block.Text(s.content) && block.Int(s.alignment) && block.Int(s.read_only) &&
                        block.Int(s.password) && block.Int(s.max_length)))
    return false;
  if (version >= 2 && !(block.Int(s.selection_start) && block.Int(s.selection_length))) return false;
  return true;
}

class EditBox final : public rt::Unit {
 public:
  EditBox(const rt::CreateArgs& args, const EditBoxSettings& s)
      : form_(args.form),
        unit_(args.unit),
        limit_(s.max_length > 0 ? s.max_length : kNoLimit),
        edit_(new Line(args.parent)) {
    RestCaretWhenIdle();
    edit_->setGeometry(args.left, args.top, args.width, args.height);
    edit_->setEnabled(!args.disabled);
    edit_->setFrame(true);
    const Qt::Alignment h = s.alignment == 1   ? Qt::AlignHCenter
                            : s.alignment == 2 ? Qt::AlignRight
                                               : Qt::AlignLeft;
    edit_->setAlignment(h | Qt::AlignVCenter);
    edit_->setReadOnly(s.read_only == 1);
    if (s.password == 1) edit_->setEchoMode(QLineEdit::Password);
    // Drops are the window's drop target's to take or refuse, never the box's own.
    edit_->setAcceptDrops(false);
    Show(s.content);
    if (s.selection_length > 0) edit_->setSelection(s.selection_start, s.selection_length);
    // Typing, pasting and undo by the user; writes raise the event themselves.
    QObject::connect(edit_, &QLineEdit::textEdited, edit_,
                     [this] { RaiseEvent(form_, unit_, kContentChanged); });
  }
  ~EditBox() override { delete edit_.data(); }

  QWidget* widget() override { return edit_; }

  bool ReadProperty(int32_t own_index, int32_t, uint64_t& value) override {
    if (own_index != kContent) return false;
    if (!edit_) {
      value = HeapCopy(written_gbk_);
      return true;
    }
    // The bytes last written come back as written, even where they are not valid GBK.
    const QString shown = edit_->text();
    value = HeapCopy(shown == written_qt_ ? written_gbk_ : FromQt(shown));
    return true;
  }

  bool WriteProperty(int32_t own_index, int32_t, uint64_t value) override {
    if (own_index != kContent) return false;
    Show(TextOf(value));
    RaiseEvent(form_, unit_, kContentChanged);
    return true;
  }

 private:
  void Show(const std::string& gbk) {
    // The timer writes the same text ten times a second: it is converted once.
    if (!written_ || gbk != written_gbk_) {
      written_gbk_ = gbk;
      written_qt_ = ToQt(gbk);
      written_ = true;
    }
    if (!edit_) return;
    // The limit binds the user's typing; a write is shown whole, so that a
    // read right after it gives exactly the text written.
    const int needed = static_cast<int>(std::max<qsizetype>(limit_, written_qt_.size()));
    if (edit_->maxLength() < needed) edit_->setMaxLength(needed);
    // The timer writes the same text many times a second: no repaint, caret and selection kept.
    if (edit_->text() != written_qt_) edit_->setText(written_qt_);
    if (edit_->maxLength() != needed) edit_->setMaxLength(needed);
  }

  rt::FormId form_ = 0;
  rt::UnitId unit_ = 0;
  int limit_ = kNoLimit;
  QPointer<QLineEdit> edit_;
  std::string written_gbk_;
  QString written_qt_;  // written_gbk_ converted
  bool written_ = false;
};

}  // namespace

rt::Unit* CreateEditBox(const rt::CreateArgs& args) {
  EditBoxSettings settings;
  if (!ReadSettings(args, settings)) return nullptr;
  return new EditBox(args, settings);
}

}  // namespace core
