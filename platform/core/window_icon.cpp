// The window's default icon, rendered from the program's icon compiled in as a resource.
#include "window_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace core {

QIcon DefaultWindowIcon() {
  // The file the package installs, so the window and the desktop show one picture.
  QSvgRenderer renderer(QStringLiteral(":/zorvak.svg"));
  QIcon icon;
  if (!renderer.isValid()) return icon;
  for (int size : {16, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    renderer.render(&p);
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace core
