// The application object as the executable opens it: on the desktop's display,
// speaking the desktop's language in the toolkit's own dialogs. Shared by the
// executable and the tests that check its start-up.
#pragma once

#include <QApplication>
#include <memory>

namespace app {

// The one line the program writes when it has no display to show its window on.
extern const char kNoDisplayMessage[];

// Opens the application object and loads the toolkit's translations for the
// system locale. With no display named, writes kNoDisplayMessage to standard
// error and gives nullptr; when the display named does not answer, writes the
// same line and ends the process with status 1.
std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv);

// Loads the toolkit's translations (its dialogs' buttons and labels) for the
// system locale, when the system has them; true when some were loaded.
bool LoadToolkitTranslations(QCoreApplication& application);

}  // namespace app
