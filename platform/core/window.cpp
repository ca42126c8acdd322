// The window's unit: made from its settings, shown by its start state, sized to its stored outer size.
#include "window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

#include "text/gbk.h"
#include "window_frame.h"
#include "window_icon.h"
#include "window_unit.h"

namespace core {

// Builds the window's widget from its settings, shows it by its start state and handles its keys
// before the controls see them. The constructor leaves face_ hidden; ShowByStartState later places
// it, shows it, sets the first focus and raises kEventCreated. Keys reach eventFilter through a
// filter on the whole application, and tabs_ moves the focus. Later sizing, movability and colour
// changes work from settings_ and the stored outer size, which the widget's own events bring back
// here.
WindowUnit::WindowUnit(const rt::CreateArgs& args, WindowSettings settings)
    : settings_(std::move(settings)), services_(args.services), form_id_(args.form), unit_id_(args.unit),
      width_(args.width), height_(args.height), left_(args.left), top_(args.top) {
  // Put in range before FrameFlags and Sizable read it.
  if (settings_.border < rt::border::kNone || settings_.border > rt::border::kFixedSunken)
    settings_.border = rt::border::kFixed;
  const bool plain = ProgramKind() == rt::kProgramPlain;
  QWidget* owner = nullptr;
  // An owner makes FrameFlags choose a tool window, which keeps it out of the task bar. If
  // owner_window gives null, the border alone decides.
  if (settings_.in_task_bar == 0 && !plain && services_ != nullptr && services_->owner_window != nullptr)
    owner = services_->owner_window();
  face_ = new FormWidget(*this, owner, FrameFlags(settings_, owner != nullptr));
  face_->setWindowTitle(QString::fromStdString(text::GbkToUtf8(settings_.title)));
  QIcon icon;
  if (!settings_.icon.empty()) {
    QPixmap pixmap;
    // Bytes that do not decode leave the icon null, so the default icon is used.
    if (pixmap.loadFromData(settings_.icon.data(), static_cast<unsigned>(settings_.icon.size())))
      icon = QIcon(pixmap);
  }
  face_->setWindowIcon(icon.isNull() ? DefaultWindowIcon() : icon);
  if (!settings_.picture.empty())
    picture_.loadFromData(settings_.picture.data(), static_cast<unsigned>(settings_.picture.size()));
  face_->setFont(QApplication::font());
  ApplyBackground();
  // The destructor deletes face_; if closing deleted it too, face_ would dangle.
  face_->setAttribute(Qt::WA_DeleteOnClose, false);
  // Client size first; the frame a window system adds is taken off once known.
  face_->resize(width_, height_);
  if (!Sizable(settings_.border)) face_->setFixedSize(width_, height_);
  qApp->installEventFilter(this);
}

WindowUnit::~WindowUnit() {
  // The filter reads face_, so it comes off before face_ is freed.
  qApp->removeEventFilter(this);
  delete face_;
}

void WindowUnit::ShowByStartState() {
  int32_t state = settings_.start_state;
  if (state < rt::start_state::kStoredPosition || state > rt::start_state::kMaximised)
    state = rt::start_state::kStoredPosition;
  int32_t left = left_, top = top_;
  if (state == rt::start_state::kCentred) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // A window 801 wide on a screen 1920 wide gets left = 1119 / 2 = 559; one wider than the
    // screen gets a negative left.
    const Origin o = CentredOrigin(screen.width(), screen.height(), width_, height_);
    left = o.left;
    top = o.top;
  }
  face_->move(left, top);
  // A plain program ignores minimised and maximised. A maximised start also falls back to a normal
  // show when the border is not sizable.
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
  if (QWidget* first = tabs_.First()) first->setFocus(Qt::OtherFocusReason);
  // Raised last, so the handler runs with the window already shown.
  Raise(kEventCreated);
}

void WindowUnit::CloseAccepted() {
  if (services_ != nullptr && services_->window_closed != nullptr) services_->window_closed(form_id_);
}

void WindowUnit::Raise(int32_t event) {
  if (services_ != nullptr && services_->raise_event != nullptr)
    services_->raise_event(form_id_, unit_id_, event, 0, nullptr);
}

void WindowUnit::FitOuterSize() {
  const QSize frame = face_->frameGeometry().size() - face_->geometry().size();
  // An unchanged frame ends here, so later resizes are left alone. The new frame is stored before
  // resizing because the resize can bring another call.
  if (frame == fitted_frame_) return;
  fitted_frame_ = frame;
  // Stored 400 x 300 with a frame of 2 x 30 gives a client of 398 x 270, and never less than 1 x
  // 1.
  const QSize client(std::max(width_ - frame.width(), 1), std::max(height_ - frame.height(), 1));
  if (Sizable(settings_.border)) face_->resize(client);
  else face_->setFixedSize(client);
}

void WindowUnit::ApplyMovable() {
  // While Move is taken away, each call writes the hints again, since a new native window starts
  // without the change. Once movable is set back, one call restores Move; a window that was
  // movable throughout is left untouched.
  if (settings_.movable == 0 || movable_applied_) OfferMove(*face_, settings_.movable != 0);
  movable_applied_ = settings_.movable == 0;
}

bool WindowUnit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* target = qobject_cast<QWidget*>(watched);
  // isAncestorOf stops at window borders, so keys in a separate window owned by this one pass
  // through.
  if (target == nullptr || (target != face_ && !face_->isAncestorOf(target))) return false;
  switch (WindowKeyAction(*static_cast<QKeyEvent*>(event), settings_)) {
    case KeyAction::kPass: return false;
    case KeyAction::kNext: tabs_.Move(true); return true;
    case KeyAction::kPrevious: tabs_.Move(false); return true;
    case KeyAction::kClose: face_->close(); return true;
    case KeyAction::kSwallow: return true;
  }
  return false;
}

uint32_t WindowUnit::ProgramKind() const {
  return services_ != nullptr && services_->program_kind != nullptr ? services_->program_kind() : rt::kProgramOrdinary;
}

void WindowUnit::ApplyBackground() {
  QPalette palette = face_->palette();
  const uint32_t c = settings_.background_colour;
  // Only the exact value kButtonFaceColour means the palette's button colour. Otherwise red is the
  // low byte: 0x00336699 gives red 0x99, green 0x66, blue 0x33, and the top byte is ignored.
  const QColor colour = c == kButtonFaceColour
                            ? QApplication::palette().color(QPalette::Button)
                            : QColor(static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff),
                                     static_cast<int>((c >> 16) & 0xff));
  palette.setColor(QPalette::Window, colour);
  face_->setPalette(palette);
  face_->setAutoFillBackground(true);
}

rt::Unit* CreateWindowUnit(const rt::CreateArgs& args) {
  WindowSettings settings;
  // A refused block gives null before any widget is made.
  if (!ReadWindowSettings(args.block, args.block_size, settings)) return nullptr;
  return new WindowUnit(args, std::move(settings));
}

}  // namespace core
