// Drop delivery through the toolkit's own event dispatch.
#include "dragdrop/deliver.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QWidget>

namespace dragdrop {

// Plays a drop of the data at the centre of the target, as a copy. The drop is sent only if the
// enter event was accepted, and the result tells whether the drop was too.
bool DeliverDrop(QWidget* target, const QMimeData& data) {
  if (!target) return false;
  const QPoint centre = target->rect().center();
  QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

}  // namespace dragdrop
