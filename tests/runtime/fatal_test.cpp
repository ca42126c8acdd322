// The fatal runtime error as a process sees it: the error box really shown,
// no handler and no exit routine, libraries ended, exit status 255.
#include <gtest/gtest.h>

#include <QProcess>
#include <csignal>

namespace {

struct Outcome {
  int status = -1;
  bool crashed = false;
  int signal = 0;
  std::string out, err;
};

Outcome RunProbe(const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("ZORVAK_ERROR_BOX_DISMISS_MS", "30");
  p.setProcessEnvironment(env);
  p.start(PROBE, args);
  EXPECT_TRUE(p.waitForFinished(30000));
  Outcome o;
  o.crashed = p.exitStatus() == QProcess::CrashExit;
  o.status = p.exitCode();
  o.out = p.readAllStandardOutput().toStdString();
  o.err = p.readAllStandardError().toStdString();
  return o;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// shown_before: the window was up when the error came; otherwise no window may be shown.
void ExpectFatal(const Outcome& o, const std::string& what, bool shown_before = false) {
  EXPECT_FALSE(o.crashed) << what << o.err;
  EXPECT_EQ(o.status, 255) << what << o.err;
  EXPECT_TRUE(Has(o.err, "error box dismissed: visible=1 modal=1 caption=错误")) << what << o.err;
  EXPECT_TRUE(Has(o.out, shown_before ? "box up: icon=critical other windows shown=1"
                                      : "box up: icon=critical other windows shown=0"))
      << what << o.out;
  EXPECT_FALSE(Has(o.out, "handler ran")) << what;
  EXPECT_FALSE(Has(o.out, "exit routine ran")) << what;
  EXPECT_FALSE(Has(o.out, "loop ended")) << what;
  EXPECT_TRUE(Has(o.out, "library end core\nlibrary end dragdrop\nlibrary end multimedia")) << what << o.out;
}

TEST(FatalError, EachCauseEndsWithTheBoxAndStatus255) {
  for (const char* scenario : {"no-window", "version7", "short-block", "bad-handler", "missing-type"})
    ExpectFatal(RunProbe({scenario}), scenario);
  // Raised from the running window: that window is the one other shown.
  ExpectFatal(RunProbe({"unknown-unit"}), "unknown-unit", true);
}

// A header whose library table is missing, has a hole or names a library
// nobody registered: the box names the fault; a table that cannot be read
// starts no library.
TEST(FatalError, EachFaultOfTheLibraryTableEndsWithTheBoxAndStatus255) {
  const struct {
    const char* scenario;
    const char* text;
    bool starts_none;
  } cases[] = {
      {"no-library-table", "text=The program names 3 support libraries but gives no table of them.", true},
      {"unnamed-library", "text=The program's support library 1 has no name.", true},
      {"unknown-library", "text=The support library \"nosuchlib\" is not available.", false},
  };
  for (const auto& c : cases) {
    const Outcome o = RunProbe({c.scenario});
    EXPECT_FALSE(o.crashed) << c.scenario << o.err;
    EXPECT_EQ(o.status, 255) << c.scenario << o.err;
    EXPECT_TRUE(Has(o.err, "error box dismissed: visible=1 modal=1 caption=错误")) << c.scenario << o.err;
    EXPECT_TRUE(Has(o.err, c.text)) << c.scenario << o.err;
    EXPECT_FALSE(Has(o.out, "handler ran")) << c.scenario;
    EXPECT_FALSE(Has(o.out, "exit routine ran")) << c.scenario;
    EXPECT_FALSE(Has(o.out, "loop ended")) << c.scenario;
    if (c.starts_none) {
      EXPECT_FALSE(Has(o.out, "library start")) << c.scenario << o.out;
    }
  }
}

TEST(FatalError, ACleanRunForComparison) {
  Outcome o = RunProbe({"ok"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(Has(o.out, "loop ended\nexit routine ran\nlibrary end core")) << o.out;
  EXPECT_FALSE(Has(o.err, "error box"));
}

TEST(FatalError, EveryCutOfTheDescriptionIsFatal) {
  const Outcome size = RunProbe({"size"});
  const int full = std::stoi(size.out);
  ASSERT_GT(full, 100);
  // The reader's own test covers every byte; here a spread of cuts end to end.
  for (int cut = 1; cut < full; cut += 13) ExpectFatal(RunProbe({"cut", QString::number(cut)}), "cut " + std::to_string(cut));
  ExpectFatal(RunProbe({"cut", QString::number(full - 1)}), "last byte");
}

TEST(FatalError, ProgramKind2TrapsAfterTheBox) {
  Outcome o = RunProbe({"kind2"});
  EXPECT_TRUE(o.crashed);
  EXPECT_TRUE(Has(o.err, "error box dismissed: visible=1")) << o.err;
  EXPECT_FALSE(Has(o.out, "exit routine ran"));
}

}  // namespace
