// Focus within a window: its tab list, and Tab, Esc, Enter and F1 by the window's settings.
#include "window_focus.h"

#include <QApplication>

namespace core {
namespace {

// Decides what a key does in a window and keeps the order in which its controls take the focus.
// WindowKeyAction only names an action; the caller carries it out, through TabList::Move for the
// focus keys. The list holds weak pointers, so a deleted control drops out by itself, and hidden
// or disabled ones are passed over at each move.
bool Focusable(QWidget* w) { return w != nullptr && w->isVisible() && w->isEnabled(); }

}  // namespace

void TabList::Set(std::vector<QWidget*> order) {
  order_.clear();
  for (QWidget* w : order) order_.emplace_back(w);
}

bool TabList::Holds(QWidget* w) const {
  // A focus inside a composite control counts as that control's; deleted entries read as null.
  for (const auto& entry : order_)
    if (entry != nullptr && (entry == w || entry->isAncestorOf(w))) return true;
  return false;
}

QWidget* TabList::First() const {
  for (const auto& entry : order_)
    if (Focusable(entry)) return entry;
  return nullptr;
}

void TabList::Move(bool forward) {
  std::vector<QWidget*> live;
  for (const auto& entry : order_)
    if (Focusable(entry)) live.push_back(entry);
  if (live.empty()) return;
  QWidget* focus = QApplication::focusWidget();
  const int n = static_cast<int>(live.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (focus != nullptr && (live[static_cast<size_t>(i)] == focus || live[static_cast<size_t>(i)]->isAncestorOf(focus))) at = i;
  // With three live entries, forward from 2 gives 3 % 3 = 0 and back from 0 gives 2 % 3 = 2. When
  // the focus is outside the list, forward starts at 0 and back at 2.
  int next = at < 0 ? (forward ? 0 : n - 1) : (at + (forward ? 1 : n - 1)) % n;
  live[static_cast<size_t>(next)]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void TabList::Activated() {
  QWidget* target = last_focus_;
  // The remembered control may have been deleted or dropped from the list meanwhile; then the
  // first usable entry takes the focus.
  if (target == nullptr || !Holds(target)) target = First();
  if (target != nullptr) target->setFocus(Qt::ActiveWindowFocusReason);
}

void TabList::Deactivated() { last_focus_ = QApplication::focusWidget(); }

KeyAction WindowKeyAction(const QKeyEvent& key, const WindowSettings& settings) {
  const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
  if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return KeyAction::kPass;
  const bool shift = (mods & Qt::ShiftModifier) != 0;
  switch (key.key()) {
    case Qt::Key_Tab:
      return shift ? KeyAction::kPass : KeyAction::kNext;
    case Qt::Key_Backtab:
      return KeyAction::kPrevious;
    case Qt::Key_Escape:
      // Only the exact value 1 turns the key on; other values let it through to the control.
      return shift || settings.esc_closes != 1 ? KeyAction::kPass : KeyAction::kClose;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return shift || settings.enter_moves_focus != 1 ? KeyAction::kPass : KeyAction::kNext;
    case Qt::Key_F1:
      // No help viewer here: with the setting on the key is taken and does nothing.
      return !shift && settings.f1_opens_help == 1 ? KeyAction::kSwallow : KeyAction::kPass;
    default:
      return KeyAction::kPass;
  }
}

}  // namespace core
