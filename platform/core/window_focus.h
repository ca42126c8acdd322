// A window's keyboard order of its controls, and the keys it handles before them.
#pragma once

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "window.h"

namespace core {

// The tab list: which control has the focus first, next and again after a switch.
class TabList {
 public:
  void Set(std::vector<QWidget*> order);
  // The first in the list that is shown and enabled, or null.
  QWidget* First() const;
  // On to the next (or the previous) shown and enabled entry, round the end.
  void Move(bool forward);
  // Focus back where it was when the window was left, or on the first.
  void Activated();
  void Deactivated();

 private:
  bool Holds(QWidget* w) const;

  std::vector<QPointer<QWidget>> order_;
  QPointer<QWidget> last_focus_;
};

enum class KeyAction { kPass, kNext, kPrevious, kClose, kSwallow };
// What the window does with a key pressed over it, by its settings.
KeyAction WindowKeyAction(const QKeyEvent& key, const WindowSettings& settings);

}  // namespace core
