// Delivers a drop to a widget as the window system would: drag enter, then the drop itself.
#pragma once

class QMimeData;
class QWidget;

namespace dragdrop {

// Sends real drag-enter and drop events to `target` at its centre. True when
// the drop was accepted; a refused drag enter sends no drop.
bool DeliverDrop(QWidget* target, const QMimeData& data);

}  // namespace dragdrop
