// A seam through which tests drive the real file dialog while it runs modally.
#pragma once

#include <functional>

class QFileDialog;

namespace core {

// Called once the dialog is shown and its modal loop runs; the hook may
// choose a file and accept, or reject. An empty hook removes it.
using DialogShownHook = std::function<void(QFileDialog& dialog)>;
void SetDialogShownHook(DialogShownHook hook);

}  // namespace core
