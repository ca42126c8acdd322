// What the window system is told about a window's frame: the toolkit's flags and X's hints.
#pragma once

#include <QWidget>

#include <cstdint>

#include "window.h"

namespace core {

// Borders the user may resize.
bool Sizable(int32_t border);
// The toolkit's flags for the settings' border, boxes and topmost; `owned`
// when the window has an owner (then it is a tool window, out of the task bar).
Qt::WindowFlags FrameFlags(const WindowSettings& settings, bool owned);
// Offers or takes away Move in the window manager's hints on X; elsewhere, or
// before the window has a native window, it does nothing.
void OfferMove(QWidget& window, bool offered);

}  // namespace core
