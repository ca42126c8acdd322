// The toolkit's own dialogs follow the desktop's language: the real program,
// opened by the executable's own start-up, offscreen, in a child process per
// locale (the translations are chosen once, at start-up). 打开 opens the
// file dialog; its Cancel button must read as the locale says, while the
// window's own captions stay as they are.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/platform.h"
#include "app/startup.h"
#include "core/dialog_hook.h"
#include "player/program.h"
#include "runtime/host.h"

namespace {

const char kChildFlag[] = "--open-the-dialog";

// Child: the executable's start-up, then 打开, then report what the dialog says.
int OpenTheDialog(int argc, char** argv) {
  const std::unique_ptr<QApplication> application = app::OpenApplication(argc, argv);
  if (application == nullptr) return 2;
  rt::host::SetErrorBoxAutoDismiss(1);
  app::InstallPlatform();
  QString cancel = "(no dialog)", window_caption = "(no window)";
  core::SetDialogShownHook([&](QFileDialog& dialog) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    QPushButton* button = box != nullptr ? box->button(QDialogButtonBox::Cancel) : nullptr;
    cancel = button != nullptr ? button->text() : "(no Cancel button)";
    dialog.reject();
  });
  QTimer::singleShot(0, [&] {
    QPushButton* open = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (w->isVisible() && b->text() == QString::fromUtf8("打开")) open = b;
    if (open != nullptr) {
      window_caption = open->text();
      QTest::mouseClick(open, Qt::LeftButton);
      open->window()->close();
    } else {
      for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    }
  });
  player::ProgramStart();
  const int status = rt::host::Shutdown();
  std::printf("cancel=%s\ncaption=%s\n", cancel.toUtf8().constData(), window_caption.toUtf8().constData());
  return status;
}

struct Seen {
  int status = -1;
  std::string out, err;
};

// The child gets only what the case gives, over a bare environment.
Seen RunChild(const QStringList& locale_vars) {
  QTemporaryDir dir;
  QProcessEnvironment env;
  for (const char* kept : {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (qEnvironmentVariableIsSet(kept)) env.insert(kept, qEnvironmentVariable(kept));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_RUNTIME_DIR", dir.path());
  env.insert("ZORVAK_AUDIO_SINK", "fakesink sync=true");
  for (const QString& v : locale_vars) env.insert(v.section('=', 0, 0), v.section('=', 1));
  QProcess child;
  child.setProcessEnvironment(env);
  child.start("/proc/self/exe", {kChildFlag});
  Seen seen;
  if (!child.waitForFinished(60000)) {
    child.kill();
    child.waitForFinished();
  }
  seen.status = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  seen.out = child.readAllStandardOutput().toStdString();
  seen.err = child.readAllStandardError().toStdString();
  return seen;
}

TEST(ToolkitLanguage, TheFileDialogFollowsTheLocaleAndTheWindowKeepsItsCaptions) {
  const struct {
    QStringList vars;
    const char* cancel;
  } cases[] = {
      {{"LANG=zh_CN.UTF-8"}, "取消"},
      {{"LANG=C.UTF-8", "LC_ALL=zh_CN.UTF-8"}, "取消"},    // LC_ALL over LANG
      {{"LANG=zh_CN.UTF-8", "LANGUAGE=zh_CN"}, "取消"},    // as a desktop sets both
      {{"LANG=de_DE.UTF-8"}, "Abbrechen"},
      {{"LANG=C.UTF-8"}, "Cancel"},                         // no translation: the toolkit's own
  };
  for (const auto& c : cases) {
    const std::string name = c.vars.join(' ').toStdString();
    const Seen seen = RunChild(c.vars);
    EXPECT_EQ(seen.status, 0) << name << "\n" << seen.err;
    EXPECT_NE(seen.out.find(std::string("cancel=") + c.cancel + "\n"), std::string::npos)
        << name << ": " << seen.out << seen.err;
    EXPECT_NE(seen.out.find("caption=打开\n"), std::string::npos) << name << ": " << seen.out;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) return OpenTheDialog(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
