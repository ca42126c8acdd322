// The window's unit and its widget, as the window's own source files share them.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "runtime/library.h"
#include "window.h"
#include "window_focus.h"

namespace core {

// Window events raised with the window's own unit id.
inline constexpr int32_t kEventCreated = 0;
inline constexpr int32_t kEventCloseAsked = 1;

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
  WindowUnit(const rt::CreateArgs& args, WindowSettings settings);
  ~WindowUnit() override;

  QWidget* widget() override { return face_; }
  void ShowByStartState() override;
  void SetTabOrder(std::vector<QWidget*> order) override { tabs_.Set(std::move(order)); }
  // The property table, in window_properties.cpp.
  bool ReadProperty(int32_t own, int32_t, uint64_t& value) override;
  bool WriteProperty(int32_t own, int32_t, uint64_t value) override;

  // Called by the face.
  void CloseAccepted();
  void Raise(int32_t event);
  const WindowSettings& settings() const { return settings_; }
  const QPixmap& picture() const { return picture_; }
  // Takes off the frame a window system adds, so the outer size is the stored one.
  void FitOuterSize();
  void Activated() { tabs_.Activated(); }
  void Deactivated() { tabs_.Deactivated(); }
  // The toolkit rewrites the hints with every native window it makes.
  void ApplyMovable();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  uint32_t ProgramKind() const;
  void ApplyBackground();

  WindowSettings settings_;
  const rt::RuntimeServices* services_ = nullptr;
  rt::FormId form_id_ = 0;
  rt::UnitId unit_id_ = 0;
  int32_t width_ = 0, height_ = 0, left_ = 0, top_ = 0;
  FormWidget* face_ = nullptr;
  QPixmap picture_;
  TabList tabs_;
  QSize fitted_frame_{0, 0};
  bool movable_applied_ = false;  // the hints say "no Move"
};

}  // namespace core
