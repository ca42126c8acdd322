// The window component: frame, position, icon, background and the keys that
// a window handles before its controls.
#include "window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <qdrawutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include "runtime/settings_block.h"
#include "text/gbk.h"

namespace core {
namespace {

// Window events raised with the window's own unit id.
constexpr int32_t kEventCreated = 0;
constexpr int32_t kEventCloseAsked = 1;

QIcon DefaultIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double u = size / 16.0;
    p.setBrush(QColor(0x2a, 0x6f, 0xd6));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0.5 * u, 0.5 * u, 15 * u, 15 * u), 3 * u, 3 * u);
    // A quaver: two note heads on a beam.
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3 * u, 10 * u, 4 * u, 3 * u));
    p.drawEllipse(QRectF(9 * u, 9 * u, 4 * u, 3 * u));
    p.drawRect(QRectF(6 * u, 3.5 * u, 1.2 * u, 8 * u));
    p.drawRect(QRectF(12 * u, 2.5 * u, 1.2 * u, 8 * u));
    p.drawPolygon(QPolygonF({QPointF(6 * u, 3.5 * u), QPointF(13.2 * u, 2.5 * u),
                             QPointF(13.2 * u, 4.5 * u), QPointF(6 * u, 5.5 * u)}));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// Motif window-manager hints: the one place X lets a program take Move out of
// the window menu and stop the window manager from moving it. The toolkit
// writes them from its window flags and always offers Move; this edits its value.
namespace wm {
constexpr uint32_t kFlagFunctions = 1u << 0;
constexpr uint32_t kFuncAll = 1u << 0;  // with it set, the other bits name what is taken away
constexpr uint32_t kFuncMove = 1u << 2;
constexpr uint32_t kHintWords = 5;

void OfferMove(QWidget& window, bool offered) {
  auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr || !window.testAttribute(Qt::WA_WState_Created)) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  static constexpr char kName[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
  if (atom == nullptr) return;
  const xcb_atom_t hints_atom = atom->atom;
  free(atom);
  uint32_t hints[kHintWords] = {};
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, id, hints_atom, hints_atom, 0, kHintWords), nullptr);
  if (reply != nullptr && reply->format == 32) {
    const int words = std::min<int>(xcb_get_property_value_length(reply) / 4, kHintWords);
    std::memcpy(hints, xcb_get_property_value(reply), static_cast<size_t>(words) * 4);
  }
  free(reply);
  if ((hints[0] & kFlagFunctions) == 0) {
    hints[0] |= kFlagFunctions;
    hints[1] = kFuncAll;
  }
  const bool inverted = (hints[1] & kFuncAll) != 0;
  if (offered != inverted) hints[1] |= kFuncMove;
  else hints[1] &= ~kFuncMove;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, hints_atom, hints_atom, 32, kHintWords, hints);
  xcb_flush(c);
}
}  // namespace wm

bool Sizable(int32_t border) {
  return border == rt::border::kSizable || border == rt::border::kSizableTool || border == rt::border::kSizableSunken;
}

class WindowUnit;

// The window's face: it paints the client area and reports its close.
class FormWidget : public QWidget {
 public:
  FormWidget(WindowUnit& unit, QWidget* parent, Qt::WindowFlags flags)
      : QWidget(parent, flags), unit_(unit) {}

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  WindowUnit& unit_;
  QPoint drag_offset_{};
  bool dragging_ = false;
};

class WindowUnit : public rt::WindowFace, public QObject {
 public:
  WindowUnit(const rt::CreateArgs& args, WindowSettings settings)
      : settings_(std::move(settings)), services_(args.services), form_id_(args.form), unit_id_(args.unit),
        width_(args.width), height_(args.height), left_(args.left), top_(args.top) {
    if (settings_.border < rt::border::kNone || settings_.border > rt::border::kFixedSunken)
      settings_.border = rt::border::kFixed;
    const bool plain = ProgramKind() == rt::kProgramPlain;
    QWidget* owner = nullptr;
    if (settings_.in_task_bar == 0 && !plain && services_ != nullptr && services_->owner_window != nullptr)
      owner = services_->owner_window();
    face_ = new FormWidget(*this, owner, Flags(owner != nullptr));
    face_->setWindowTitle(QString::fromStdString(text::GbkToUtf8(settings_.title)));
    QIcon icon;
    if (!settings_.icon.empty()) {
      QPixmap pixmap;
      if (pixmap.loadFromData(settings_.icon.data(), static_cast<unsigned>(settings_.icon.size())))
        icon = QIcon(pixmap);
    }
    face_->setWindowIcon(icon.isNull() ? DefaultIcon() : icon);
    if (!settings_.picture.empty())
      picture_.loadFromData(settings_.picture.data(), static_cast<unsigned>(settings_.picture.size()));
    face_->setFont(QApplication::font());
    ApplyBackground();
    face_->setAttribute(Qt::WA_DeleteOnClose, false);
    // Client size first; the frame a window system adds is taken off once known.
    face_->resize(width_, height_);
    if (!Sizable(settings_.border)) face_->setFixedSize(width_, height_);
    qApp->installEventFilter(this);
  }

  ~WindowUnit() override {
    qApp->removeEventFilter(this);
    delete face_;
  }

  QWidget* widget() override { return face_; }

  void ShowByStartState() override {
    int32_t state = settings_.start_state;
    if (state < rt::start_state::kStoredPosition || state > rt::start_state::kMaximised)
      state = rt::start_state::kStoredPosition;
    int32_t left = left_, top = top_;
    if (state == rt::start_state::kCentred) {
      const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
      const Origin o = CentredOrigin(screen.width(), screen.height(), width_, height_);
      left = o.left;
      top = o.top;
    }
    face_->move(left, top);
    if (ProgramKind() == rt::kProgramPlain || state < rt::start_state::kMinimised) {
      face_->show();
    } else if (state == rt::start_state::kMinimised) {
      face_->showMinimized();
    } else if (Sizable(settings_.border)) {
      face_->showMaximized();
    } else {
      face_->show();
    }
    face_->activateWindow();
    // The first focus: the tab list's first, once the window is active.
    if (QWidget* first = FirstFocusable()) first->setFocus(Qt::OtherFocusReason);
    Raise(kEventCreated);
  }

  void SetTabOrder(std::vector<QWidget*> order) override {
    tab_order_.clear();
    for (QWidget* w : order) tab_order_.emplace_back(w);
  }

  bool ReadProperty(int32_t own, int32_t, uint64_t& value) override;
  bool WriteProperty(int32_t own, int32_t, uint64_t value) override;

  // Called by the face.
  void CloseAccepted() {
    if (services_ != nullptr && services_->window_closed != nullptr) services_->window_closed(form_id_);
  }
  void Raise(int32_t event) {
    if (services_ != nullptr && services_->raise_event != nullptr)
      services_->raise_event(form_id_, unit_id_, event, 0, nullptr);
  }
  const WindowSettings& settings() const { return settings_; }
  const QPixmap& picture() const { return picture_; }

  // Takes off the frame a window system adds, so the outer size is the stored one.
  void FitOuterSize() {
    const QSize frame = face_->frameGeometry().size() - face_->geometry().size();
    if (frame == fitted_frame_) return;
    fitted_frame_ = frame;
    const QSize client(std::max(width_ - frame.width(), 1), std::max(height_ - frame.height(), 1));
    if (Sizable(settings_.border)) face_->resize(client);
    else face_->setFixedSize(client);
  }
  void Activated() {
    QWidget* target = last_focus_;
    if (target == nullptr || !InTabList(target)) target = FirstFocusable();
    if (target != nullptr) target->setFocus(Qt::ActiveWindowFocusReason);
  }
  void Deactivated() { last_focus_ = QApplication::focusWidget(); }
  // The toolkit rewrites the hints with every native window it makes.
  void ApplyMovable() {
    if (settings_.movable == 0 || movable_applied_) wm::OfferMove(*face_, settings_.movable != 0);
    movable_applied_ = settings_.movable == 0;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (target == nullptr || (target != face_ && !face_->isAncestorOf(target))) return false;
    return HandleKey(*static_cast<QKeyEvent*>(event));
  }

 private:
  uint32_t ProgramKind() const {
    return services_ != nullptr && services_->program_kind != nullptr ? services_->program_kind() : rt::kProgramOrdinary;
  }

  Qt::WindowFlags Flags(bool owned) const {
    const int32_t border = settings_.border;
    const bool tool = border == rt::border::kSizableTool || border == rt::border::kFixedTool || owned;
    Qt::WindowFlags f = tool ? Qt::Tool : Qt::Window;
    if (border == rt::border::kNone) return f | Qt::FramelessWindowHint | (settings_.topmost == 1 ? Qt::WindowStaysOnTopHint : Qt::Widget);
    f |= Qt::CustomizeWindowHint;
    if (!settings_.title.empty() || settings_.control_box == 1) f |= Qt::WindowTitleHint;
    if (settings_.control_box == 1) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (settings_.minimise_box == 1) f |= Qt::WindowMinimizeButtonHint;
    if (settings_.maximise_box == 1) f |= Qt::WindowMaximizeButtonHint;
    if (settings_.topmost == 1) f |= Qt::WindowStaysOnTopHint;
    return f;
  }

  void ApplyBackground() {
    QPalette palette = face_->palette();
    const uint32_t c = settings_.background_colour;
    const QColor colour = c == kButtonFaceColour
                              ? QApplication::palette().color(QPalette::Button)
                              : QColor(static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff),
                                       static_cast<int>((c >> 16) & 0xff));
    palette.setColor(QPalette::Window, colour);
    face_->setPalette(palette);
    face_->setAutoFillBackground(true);
  }

  bool InTabList(QWidget* w) const {
    for (const auto& entry : tab_order_)
      if (entry != nullptr && (entry == w || entry->isAncestorOf(w))) return true;
    return false;
  }
  static bool Focusable(QWidget* w) { return w != nullptr && w->isVisible() && w->isEnabled(); }
  QWidget* FirstFocusable() const {
    for (const auto& entry : tab_order_)
      if (Focusable(entry)) return entry;
    return nullptr;
  }

  void MoveFocus(bool forward) {
    std::vector<QWidget*> live;
    for (const auto& entry : tab_order_)
      if (Focusable(entry)) live.push_back(entry);
    if (live.empty()) return;
    QWidget* focus = QApplication::focusWidget();
    const int n = static_cast<int>(live.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
      if (focus != nullptr && (live[static_cast<size_t>(i)] == focus || live[static_cast<size_t>(i)]->isAncestorOf(focus))) at = i;
    int next = at < 0 ? (forward ? 0 : n - 1) : (at + (forward ? 1 : n - 1)) % n;
    live[static_cast<size_t>(next)]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  }

  bool HandleKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const bool shift = (mods & Qt::ShiftModifier) != 0;
    switch (key.key()) {
      case Qt::Key_Tab:
        if (shift) return false;
        MoveFocus(true);
        return true;
      case Qt::Key_Backtab:
        MoveFocus(false);
        return true;
      case Qt::Key_Escape:
        if (shift || settings_.esc_closes != 1) return false;
        face_->close();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (shift || settings_.enter_moves_focus != 1) return false;
        MoveFocus(true);
        return true;
      case Qt::Key_F1:
        // No help viewer here: with the setting on the key is taken and does nothing.
        return !shift && settings_.f1_opens_help == 1;
      default:
        return false;
    }
  }

  WindowSettings settings_;
  const rt::RuntimeServices* services_ = nullptr;
  rt::FormId form_id_ = 0;
  rt::UnitId unit_id_ = 0;
  int32_t width_ = 0, height_ = 0, left_ = 0, top_ = 0;
  FormWidget* face_ = nullptr;
  QPixmap picture_;
  std::vector<QPointer<QWidget>> tab_order_;
  QPointer<QWidget> last_focus_;
  QSize fitted_frame_{0, 0};
  bool movable_applied_ = false;  // the hints say "no Move"
};

void FormWidget::closeEvent(QCloseEvent* event) {
  unit_.Raise(kEventCloseAsked);
  event->accept();
  unit_.CloseAccepted();
}

void FormWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPixmap& pic = unit_.picture();
  if (!pic.isNull()) {
    switch (unit_.settings().picture_layout) {
      case 0: p.drawPixmap(0, 0, pic); break;
      case 2: p.drawPixmap(rect(), pic); break;
      case 3: p.drawPixmap((width() - pic.width()) / 2, (height() - pic.height()) / 2, pic); break;
      default: p.drawTiledPixmap(rect(), pic); break;
    }
  }
  const int32_t border = unit_.settings().border;
  if (border == rt::border::kSizableSunken || border == rt::border::kFixedSunken) qDrawShadePanel(&p, rect(), palette(), true, 2);
}

void FormWidget::mousePressEvent(QMouseEvent* event) {
  const WindowSettings& s = unit_.settings();
  if (event->button() == Qt::LeftButton && s.drag_anywhere == 1 && s.movable != 0) {
    dragging_ = true;
    drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  }
  QWidget::mousePressEvent(event);
}

void FormWidget::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - drag_offset_);
  else dragging_ = false;
  QWidget::mouseMoveEvent(event);
}

bool FormWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
      if (isVisible() && !isMaximized() && !isMinimized()) unit_.FitOuterSize();
      break;
    case QEvent::WinIdChange: unit_.ApplyMovable(); break;
    case QEvent::WindowActivate: unit_.Activated(); break;
    case QEvent::WindowDeactivate: unit_.Deactivated(); break;
    default: break;
  }
  return QWidget::event(event);
}

uint64_t CopyOut(const rt::RuntimeServices* services, const void* data, size_t size) {
  if (size == 0 || services == nullptr || services->alloc_text == nullptr) return 0;
  return rt::TextValue(services->alloc_text(static_cast<const char*>(data), size));
}

// Own property numbers of the window's settings.
enum Own : int32_t {
  kTitle = 0, kBorder, kBackground, kPicture, kPictureLayout, kMusic, kMusicMode, kControlBox,
  kMaximiseBox, kMinimiseBox, kStartState, kMovable, kIcon, kEnterMovesFocus, kEscCloses,
  kF1OpensHelp, kHelpFile, kHelpTopic, kInTaskBar, kDragAnywhere, kShape, kTopmost,
  kCaptionActive, kWindowClass,
};

int32_t* IntField(WindowSettings& s, int32_t own) {
  switch (own) {
    case kBorder: return &s.border;
    case kPictureLayout: return &s.picture_layout;
    case kMusicMode: return &s.music_mode;
    case kControlBox: return &s.control_box;
    case kMaximiseBox: return &s.maximise_box;
    case kMinimiseBox: return &s.minimise_box;
    case kStartState: return &s.start_state;
    case kMovable: return &s.movable;
    case kEnterMovesFocus: return &s.enter_moves_focus;
    case kEscCloses: return &s.esc_closes;
    case kF1OpensHelp: return &s.f1_opens_help;
    case kHelpTopic: return &s.help_topic;
    case kInTaskBar: return &s.in_task_bar;
    case kDragAnywhere: return &s.drag_anywhere;
    case kShape: return &s.shape;
    case kTopmost: return &s.topmost;
    case kCaptionActive: return &s.caption_active;
    default: return nullptr;
  }
}

bool WindowUnit::ReadProperty(int32_t own, int32_t, uint64_t& value) {
  switch (own) {
    case kTitle: value = CopyOut(services_, settings_.title.data(), settings_.title.size()); return true;
    case kHelpFile: value = CopyOut(services_, settings_.help_file.data(), settings_.help_file.size()); return true;
    case kWindowClass: value = CopyOut(services_, settings_.window_class.data(), settings_.window_class.size()); return true;
    case kPicture: value = CopyOut(services_, settings_.picture.data(), settings_.picture.size()); return true;
    case kMusic: value = CopyOut(services_, settings_.music.data(), settings_.music.size()); return true;
    case kIcon: value = CopyOut(services_, settings_.icon.data(), settings_.icon.size()); return true;
    case kBackground: value = settings_.background_colour; return true;
    case kStartState:
      value = rt::IntValue(face_->isMinimized()   ? rt::start_state::kMinimised
                           : face_->isMaximized() ? rt::start_state::kMaximised
                                                  : rt::start_state::kStoredPosition);
      return true;
    default:
      if (int32_t* field = IntField(settings_, own)) {
        value = rt::IntValue(*field);
        return true;
      }
      return false;
  }
}

bool WindowUnit::WriteProperty(int32_t own, int32_t, uint64_t value) {
  const char* text = rt::AsText(value);
  switch (own) {
    case kTitle:
      settings_.title = text != nullptr ? text : "";
      face_->setWindowTitle(QString::fromStdString(text::GbkToUtf8(settings_.title)));
      return true;
    case kHelpFile: settings_.help_file = text != nullptr ? text : ""; return true;
    case kWindowClass: settings_.window_class = text != nullptr ? text : ""; return true;
    case kBackground:
      settings_.background_colour = static_cast<uint32_t>(value);
      ApplyBackground();
      return true;
    case kPicture: case kMusic: case kIcon: return false;  // a bare address carries no length
    default:
      if (int32_t* field = IntField(settings_, own)) {
        *field = rt::LowInt(value);
        if (own == kMovable) ApplyMovable();
        return true;
      }
      return false;
  }
}

}  // namespace

bool ReadWindowSettings(const uint8_t* data, int32_t size, WindowSettings& out) {
  out = WindowSettings{};
  rt::SettingsBlock block(data, size);
  if (block.empty()) return true;
  uint32_t version = 0;
  if (!block.Version(kHighestWindowVersion, version)) return false;
  WindowSettings s;
  bool ok = block.Int(s.border) && block.Int(s.picture_layout) && block.Word(s.background_colour) &&
            block.Int(s.maximise_box) && block.Int(s.minimise_box) && block.Int(s.control_box) &&
            block.Int(s.start_state) && block.Int(s.movable) && block.Int(s.music_mode) &&
            block.Int(s.enter_moves_focus) && block.Int(s.esc_closes) && block.Int(s.f1_opens_help) &&
            block.Int(s.help_topic);
  if (ok && version >= 2) ok = block.Int(s.in_task_bar);
  if (ok && version >= 3) ok = block.Int(s.drag_anywhere) && block.Int(s.shape);
  if (ok && version >= 4) ok = block.Int(s.topmost);
  if (ok && version >= 5) ok = block.Int(s.caption_active);
  if (ok && version >= 6) ok = block.Text(s.window_class);
  ok = ok && block.Bytes(s.picture) && block.Bytes(s.icon) && block.Bytes(s.music) && block.Text(s.title) &&
       block.Text(s.help_file);
  if (!ok) return false;
  out = std::move(s);
  return true;
}

rt::Unit* CreateWindowUnit(const rt::CreateArgs& args) {
  WindowSettings settings;
  if (!ReadWindowSettings(args.block, args.block_size, settings)) return nullptr;
  return new WindowUnit(args, std::move(settings));
}

}  // namespace core
