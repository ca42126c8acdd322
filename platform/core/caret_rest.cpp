/*
 * Stops the caret's blink after a stretch without input and starts it again on the next key,
 * input-method, mouse press or focus event. One watcher, owned by the application, filters the
 * application's events and restarts a single-shot timer; when that runs out, it saves the style
 * hints' flash time and sets it to 0. The filter never consumes an event.
 */
#include "caret_rest.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>

namespace core {
namespace {

std::chrono::milliseconds rest_delay{10000};

class CaretRest final : public QObject {
 public:
  explicit CaretRest(QObject* parent) : QObject(parent) {
    rest_.setSingleShot(true);
    connect(&rest_, &QTimer::timeout, this, [this] { Rest(); });
    qApp->installEventFilter(this);
    rest_.start(rest_delay);
  }

  void Restart() { rest_.start(rest_delay); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::InputMethod:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::FocusIn:
        Wake();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // A flash time of 0 stops the blink with the caret shown; the boxes follow
  // the change at once.
  void Rest() {
    QStyleHints* hints = QGuiApplication::styleHints();
    if (resting_ || hints->cursorFlashTime() <= 0) return;  // the desktop asks for no blink
    flash_time_ = hints->cursorFlashTime();
    resting_ = true;
    hints->setCursorFlashTime(0);
  }

  void Wake() {
    if (resting_) {
      resting_ = false;
      QGuiApplication::styleHints()->setCursorFlashTime(flash_time_);
    }
    Restart();
  }

  QTimer rest_;
  bool resting_ = false;
  int flash_time_ = 0;
};

// The application deletes the watcher as its child; the QPointer then turns null, so a later
// application object gets a new one.
QPointer<CaretRest> watcher;

}  // namespace

void RestCaretWhenIdle() {
  if (watcher == nullptr && qApp != nullptr) watcher = new CaretRest(qApp);
}

void SetCaretRestDelay(std::chrono::milliseconds delay) {
  rest_delay = delay;
  if (watcher != nullptr) watcher->Restart();
}

}  // namespace core
