// The window's icon when its settings carry none: the program's own icon.
#pragma once

#include <QIcon>

namespace core {

QIcon DefaultWindowIcon();

}  // namespace core
