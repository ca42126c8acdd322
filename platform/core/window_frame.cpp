// The window's frame: toolkit flags from its settings, and Move in X's window-manager hints.
#include "window_frame.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include "runtime/codes.h"

namespace core {

bool Sizable(int32_t border) {
  return border == rt::border::kSizable || border == rt::border::kSizableTool || border == rt::border::kSizableSunken;
}

Qt::WindowFlags FrameFlags(const WindowSettings& s, bool owned) {
  const int32_t border = s.border;
  const bool tool = border == rt::border::kSizableTool || border == rt::border::kFixedTool || owned;
  Qt::WindowFlags f = tool ? Qt::Tool : Qt::Window;
  if (border == rt::border::kNone) return f | Qt::FramelessWindowHint | (s.topmost == 1 ? Qt::WindowStaysOnTopHint : Qt::Widget);
  f |= Qt::CustomizeWindowHint;
  if (!s.title.empty() || s.control_box == 1) f |= Qt::WindowTitleHint;
  if (s.control_box == 1) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (s.minimise_box == 1) f |= Qt::WindowMinimizeButtonHint;
  if (s.maximise_box == 1) f |= Qt::WindowMaximizeButtonHint;
  if (s.topmost == 1) f |= Qt::WindowStaysOnTopHint;
  return f;
}

// Motif window-manager hints: the one place X lets a program take Move out of
// the window menu and stop the window manager from moving it. The toolkit
// writes them from its window flags and always offers Move; this edits its value.
namespace {
constexpr uint32_t kFlagFunctions = 1u << 0;
constexpr uint32_t kFuncAll = 1u << 0;  // with it set, the other bits name what is taken away
constexpr uint32_t kFuncMove = 1u << 2;
constexpr uint32_t kHintWords = 5;
}  // namespace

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

}  // namespace core
