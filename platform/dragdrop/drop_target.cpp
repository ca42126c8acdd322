// Drop target: takes drops on its window and raises one event per accepted kind of data.
#include "drop_target.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/settings_block.h"
#include "text/gbk.h"

namespace dragdrop {
namespace {

const rt::RuntimeServices* g_services = nullptr;

constexpr uint32_t kHighestVersion = 1;
// Kinds in the order a drop is looked at; each kind's event is its place here.
enum Kind : int32_t { kText, kHtml, kLink, kFiles, kKindCount };

struct DropContent {
  bool present[kKindCount] = {};
  std::string text[kKindCount];  // GBK
};

std::string Gbk(const QString& s) { return text::Utf8ToGbk(s.toStdString()); }

// One entry is itself; several are each followed by CR LF.
std::string JoinList(const std::vector<std::string>& entries) {
  if (entries.size() == 1) return entries.front();
  std::string joined;
  for (const std::string& entry : entries) joined += entry + "\r\n";
  return joined;
}

bool StartsWithNoCase(const QByteArray& s, const char* prefix) {
  return s.left(static_cast<qsizetype>(std::strlen(prefix))).toLower() == prefix;
}

// The local name a file URI stands for, as bytes. The percent-escapes are the
// name's own bytes, whatever their encoding; decoding them as UTF-8 (as
// QUrl::toLocalFile does) would lose a name that is not. Query and fragment
// are no part of a name; another host gives "//host/path".
std::string FileUriName(const QByteArray& uri) {
  QByteArray rest = uri.mid(5);  // after "file:"
  for (qsizetype i = 0; i < rest.size(); ++i) {
    if (rest[i] == '?' || rest[i] == '#') {
      rest.truncate(i);
      break;
    }
  }
  QByteArray prefix;
  if (rest.startsWith("//")) {
    const qsizetype slash = rest.indexOf('/', 2);
    const QByteArray host = rest.mid(2, slash < 0 ? -1 : slash - 2);
    rest = slash < 0 ? QByteArray() : rest.mid(slash);
    if (!host.isEmpty() && host.toLower() != "localhost") prefix = "//" + host;
  }
  const QByteArray name = prefix + QByteArray::fromPercentEncoding(rest);
  return std::string(name.constData(), static_cast<size_t>(name.size()));
}

DropContent Inspect(const QMimeData& mime) {
  DropContent c;
  // Not QMimeData::hasText(), which also counts a list of files as text.
  c.present[kText] = mime.hasFormat("text/plain") || mime.hasFormat("text/plain;charset=utf-8");
  if (c.present[kText]) c.text[kText] = Gbk(mime.text());
  c.present[kHtml] = mime.hasHtml();
  if (c.present[kHtml]) c.text[kHtml] = Gbk(mime.html());
  if (!mime.hasUrls()) return c;
  // The list's own bytes, not QMimeData::urls(), which decodes each as UTF-8.
  std::vector<std::string> links, files;
  size_t entries = 0;
  for (const QByteArray& raw : mime.data("text/uri-list").split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;  // a comment line of the list
    ++entries;
    if (StartsWithNoCase(line, "file:")) files.push_back(text::FileNameToGbk(FileUriName(line)));
    else links.push_back(Gbk(QUrl::fromEncoded(line).toString()));
  }
  c.present[kLink] = !links.empty();
  c.text[kLink] = JoinList(links);
  // A list that names no file at all is still a drop of files, with the empty text.
  c.present[kFiles] = !files.empty() || entries == 0;
  c.text[kFiles] = JoinList(files);
  return c;
}

class DropTarget final : public QObject, public rt::Unit {
 public:
  DropTarget(const rt::CreateArgs& args, const int32_t (&accept)[kKindCount])
      : form_(args.form), unit_(args.unit), window_(args.parent ? args.parent->window() : nullptr) {
    for (int k = 0; k < kKindCount; ++k) accept_[k] = accept[k];
    if (window_) {
      window_->setAcceptDrops(true);
      // Watch the whole application: a drop over a control of the window belongs to the window too.
      qApp->installEventFilter(this);
    }
  }
  ~DropTarget() override {
    if (window_) window_->setAcceptDrops(false);
    if (variable_ && g_services) g_services->free_memory(variable_);
  }

  bool ReadProperty(int32_t own_index, int32_t, uint64_t& value) override {
    if (own_index < 0 || own_index >= kKindCount) return false;
    value = rt::IntValue(accept_[own_index]);
    return true;
  }
  bool WriteProperty(int32_t own_index, int32_t, uint64_t value) override {
    if (own_index < 0 || own_index >= kKindCount) return false;
    accept_[own_index] = rt::LowInt(value);
    return true;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!window_ || !widget || (widget != window_ && !window_->isAncestorOf(widget))) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData()) return false;
    const DropContent content = Inspect(*drop->mimeData());
    bool wanted = false;
    for (int k = 0; k < kKindCount; ++k) wanted = wanted || (Accepts(k) && content.present[k]);
    if (!wanted) {
      // Refused everywhere on the window: a control of it (a line edit, say)
      // takes no drop of its own.
      drop->ignore();
      return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop)
      for (int k = 0; k < kKindCount; ++k)
        if (Accepts(k) && content.present[k]) Raise(k, content.text[k]);
    return true;
  }

 private:
  bool Accepts(int kind) const { return accept_[kind] == 1; }

  // The handler reaches the text through our variable; whatever the variable
  // holds once the handler has returned is ours to release.
  void Raise(int32_t event, const std::string& gbk) {
    if (!g_services) return;
    variable_ = g_services->alloc_text(gbk.data(), gbk.size());
    const rt::EventArgRecord arg{static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&variable_)),
                                 rt::kValueText, rt::kArgByReference};
    g_services->raise_event(form_, unit_, event, 1, &arg);
    if (variable_) g_services->free_memory(variable_);
    variable_ = nullptr;
  }

  rt::FormId form_ = 0;
  rt::UnitId unit_ = 0;
  QPointer<QWidget> window_;
  int32_t accept_[kKindCount] = {};
  char* variable_ = nullptr;
};

}  // namespace

void SetServices(const rt::RuntimeServices* services) { g_services = services; }

rt::Unit* CreateDropTarget(const rt::CreateArgs& args) {
  int32_t accept[kKindCount] = {};
  rt::SettingsBlock block(args.block, args.block_size);
  if (!block.empty()) {
    uint32_t version = 0;
    if (!block.Version(kHighestVersion, version)) return nullptr;
    for (int32_t& kind : accept)
      if (!block.Int(kind)) return nullptr;
  }
  return new DropTarget(args, accept);
}

}  // namespace dragdrop
