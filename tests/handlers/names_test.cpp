// File names and texts on their way through the real program: names that are
// not UTF-8, long joined drops, and drops the window must refuse.
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>

#include <filesystem>

#include "dragdrop/deliver.h"
#include "program_fixture.h"
#include "text/gbk.h"

namespace handlers_test {
namespace {

using Texts = std::vector<std::string>;

const char kPlayButton[] = "\xE6\x92\xAD\xE6\x94\xBE";                      // 播放
const char kPlaying[] = "\xE6\x92\xAD\xE6\x94\xBE\xE7\x8A\xB6\xE6\x80\x81";  // 播放状态
const char kStopped[] = "\xE5\x81\x9C\xE6\xAD\xA2\xE7\x8A\xB6\xE6\x80\x81";  // 停止状态
const char kUnknown[] = "\xE6\x9C\xAA\xE7\x9F\xA5\xE7\x8A\xB6\xE6\x80\x81";  // 未知状态

std::string Gbk(const std::string& utf8) { return text::Utf8ToGbk(utf8); }
std::string OpenText(const std::string& path) { return "open " + path + " type MPEGvideo alias %s"; }

class Names : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    folder_ = std::filesystem::path(Files().mp3).parent_path() / "latin1";
    std::filesystem::create_directories(folder_);
    // Latin-1 "café ÿ.mp3": not valid UTF-8.
    latin1_ = (folder_ / "caf\xE9 \xFF.mp3").string();
    std::filesystem::copy_file(Files().mp3, latin1_, std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    Program::TearDown();
  }
  QLineEdit* BoxAt(QPoint top_left) {
    for (QLineEdit* edit : window_->findChildren<QLineEdit*>())
      if (edit->geometry().topLeft() == top_left) return edit;
    ADD_FAILURE() << "no edit box at " << top_left.x() << "," << top_left.y();
    return nullptr;
  }
  QLineEdit* PathBox() { return BoxAt({0, 32}); }
  QLineEdit* StateBox() { return BoxAt({312, 104}); }

  std::filesystem::path folder_;
  std::string latin1_;
  // What the user reads for the name: each byte that is not UTF-8 as U+FFFD.
  const QString shown_ = QString::fromUtf8("caf\xEF\xBF\xBD \xEF\xBF\xBD.mp3");
};

TEST_F(Names, DropOfANameThatIsNotUtf8OpensThatFile) {
  QMimeData data;
  const QByteArray raw(latin1_.data(), static_cast<qsizetype>(latin1_.size()));
  data.setData("text/uri-list", "file://" + raw.toPercentEncoding("/") + "\r\n");
  ASSERT_TRUE(Drop(data));
  EXPECT_EQ(ReadText(player::kStateBox, 8), text::FileNameToGbk(latin1_));
  EXPECT_TRUE(StateBox()->text().endsWith("/latin1/" + shown_)) << StateBox()->text().toStdString();
  EXPECT_EQ(Sent(), (Texts{"close %s", OpenText(latin1_)}));
  EXPECT_EQ(StateAtNextTick(), Gbk(kStopped));
  Click(kPlayButton);
  EXPECT_TRUE(WaitForState(kPlaying));
  Sent();

  // The next Open offers the dropped name as the user reads it, and confirming it opens the file again.
  QString offered;
  Open([&](QFileDialog& dialog) {
    if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit")) offered = edit->text();
    static_cast<QDialog&>(dialog).accept();
  });
  EXPECT_EQ(offered, shown_);
  EXPECT_EQ(ReadText(player::kPathBox, 8), text::FileNameToGbk(latin1_));
  EXPECT_EQ(Sent(), (Texts{"close %s", OpenText(latin1_)}));
  EXPECT_EQ(StateAtNextTick(), Gbk(kStopped));
}

TEST_F(Names, OpenOfANameThatIsNotUtf8OpensThatFile) {
  bool refused = false;
  Open([&](QFileDialog& dialog) {
    // The toolkit lists the file under its decoded name; that is what the user picks.
    dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(latin1_)));
    // Should the dialog refuse the name, its message box goes and so does the dialog.
    QTimer::singleShot(2000, &dialog, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        refused = true;
        box->reject();
      }
    });
    static_cast<QDialog&>(dialog).accept();
    if (dialog.isVisible()) dialog.reject();
  });
  EXPECT_FALSE(refused) << "the dialog said the file is not there";
  EXPECT_EQ(ReadText(player::kPathBox, 8), text::FileNameToGbk(latin1_));
  EXPECT_TRUE(PathBox()->text().endsWith("/latin1/" + shown_)) << PathBox()->text().toStdString();
  EXPECT_EQ(Sent(), (Texts{"close %s", OpenText(latin1_)}));
  EXPECT_EQ(StateAtNextTick(), Gbk(kStopped));
}

TEST_F(Names, OpenOfANameTwoFilesShareOnScreenOpensNeither) {
  // "caf\xE9" and "caf\xE8" both read "caf\uFFFD": which one was picked cannot be told.
  const std::string twin = (folder_ / "caf\xE8 \xFF.mp3").string();
  std::filesystem::copy_file(Files().mp3, twin);
  bool refused = false;
  Open([&](QFileDialog& dialog) {
    dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(latin1_)));
    QTimer::singleShot(500, &dialog, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        refused = true;
        box->reject();
      }
    });
    static_cast<QDialog&>(dialog).accept();
    if (dialog.isVisible()) dialog.reject();
  });
  EXPECT_TRUE(refused) << "the dialog says it cannot find the file";
  EXPECT_EQ(ReadText(player::kPathBox, 8), "");
  EXPECT_EQ(Sent(), Texts{});
}

TEST_F(Names, DropOfManyFilesKeepsTheWholeJoinedText) {
  QList<QUrl> urls;
  std::string joined;
  for (int i = 0; i < 2000; ++i) {
    const std::string path = "/music/a folder of many tracks/track " + std::to_string(i) + ".mp3";
    urls << QUrl::fromLocalFile(QString::fromStdString(path));
    joined += path + "\r\n";
  }
  ASSERT_GT(joined.size(), 40000u);  // beyond the toolkit's default limit of 32,767
  QMimeData data;
  data.setUrls(urls);
  ASSERT_TRUE(Drop(data));
  EXPECT_TRUE(ReadText(player::kStateBox, 8) == joined) << ReadText(player::kStateBox, 8).size();
  EXPECT_TRUE(ReadText(player::kFileDialog, 10) == joined) << ReadText(player::kFileDialog, 10).size();
  EXPECT_EQ(StateAtNextTick(), Gbk(kUnknown));
}

TEST_F(Names, OtherDropsOnTheEditBoxesAreRefused) {
  QMimeData plain, html, link;
  plain.setText("hello");
  html.setHtml("<b>hello</b>");
  html.setText("hello");
  link.setUrls({QUrl("http://example.org/a.mp3")});
  link.setText("http://example.org/a.mp3");
  for (QLineEdit* box : {PathBox(), StateBox()}) {
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->acceptDrops());
    for (const QMimeData* mime : {&plain, &html, &link}) {
      EXPECT_FALSE(dragdrop::DeliverDrop(box, *mime)) << mime->formats().join(",").toStdString();
      QDropEvent drop(QPointF(box->rect().center()), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(box, &drop);
      EXPECT_FALSE(drop.isAccepted());
      EXPECT_FALSE(box->text().contains("hello") || box->text().contains("example")) << box->text().toStdString();
    }
  }
  EXPECT_EQ(ReadText(player::kPathBox, 8), "");
  EXPECT_EQ(Sent(), Texts{});
}

}  // namespace
}  // namespace handlers_test
