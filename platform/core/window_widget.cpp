// The window's widget: picture, sunken border, drag by the client area, and the events its unit follows.
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

#include "window_unit.h"

namespace core {

// Paints the client area, lets the user drag the window by it, and passes window events on to the
// unit. Closing raises kEventCloseAsked first, then accepts the event, then tells the unit.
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
      // A picture larger than the window gets a negative origin and is cropped about evenly on
      // both sides.
      case 3: p.drawPixmap((width() - pic.width()) / 2, (height() - pic.height()) / 2, pic); break;
      default: p.drawTiledPixmap(rect(), pic); break;
    }
  }
  const int32_t border = unit_.settings().border;
  // Drawn after the picture, so the sunken edge stays on top.
  if (border == rt::border::kSizableSunken || border == rt::border::kFixedSunken) qDrawShadePanel(&p, rect(), palette(), true, 2);
}

void FormWidget::mousePressEvent(QMouseEvent* event) {
  const WindowSettings& s = unit_.settings();
  if (event->button() == Qt::LeftButton && s.drag_anywhere == 1 && s.movable != 0) {
    dragging_ = true;
    // Measured from the frame's corner because move() places the frame. Pressed at (500, 400) with
    // the frame at (450, 380), the offset is (50, 20); a pointer at (510, 405) then moves the
    // frame to (460, 385).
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
      // The stored size does not apply while maximised or minimised.
      if (isVisible() && !isMaximized() && !isMinimized()) unit_.FitOuterSize();
      break;
    case QEvent::WinIdChange: unit_.ApplyMovable(); break;
    case QEvent::WindowActivate: unit_.Activated(); break;
    case QEvent::WindowDeactivate: unit_.Deactivated(); break;
    default: break;
  }
  return QWidget::event(event);
}

}  // namespace core
