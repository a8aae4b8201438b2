// The file information window: the labels it fills for pictures, videos and other files.
#include "foundation/translate_xml.h"
#include "online/info_dialog.h"
#include "window_test_support.h"

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <test_support/temporary_folder.h>

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using startup_test::SaveScreenshot;
using startup_test::WaitUntil;

// Opens the information window on files made for each test and compares the texts of its labels.
// Open sets the path, creates the window and waits until ObservedInfoDialog has seen the init
// notification before it reads them. The files lie in a temporary folder owned by the fixture. The
// cases cover pictures, plain bytes, a video and a missing file, then the close button and the
// translated skin.
constexpr DWORD kModelessStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;
const char* const kLabels[] = {"Width", "Height", "UpdateTime", "FileSize"};

// Tells when the window has filled its labels.
class ObservedInfoDialog : public CInfoDialog {
 public:
  ObservedInfoDialog() : CInfoDialog(QStringLiteral("InformationDialog.xml")) {}
  void Notify(dui::TNotifyUI& msg) override {
    CInfoDialog::Notify(msg);
    // Set after the base class has handled the same notification, so a true flag means its handler
    // has returned.
    if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) initialised = true;
  }
  bool initialised = false;
};

struct Shown {
  QString width, height, updateTime, fileSize;
};

class InfoDialogTest : public ::testing::Test {
 protected:
  std::filesystem::path File(const char* name) const { return m_folder.path() / name; }

  // A file of exactly bytes bytes.
  std::filesystem::path WriteBytes(const char* name, long long bytes) const {
    const auto path = File(name);
    std::ofstream(path, std::ios::binary).close();
    // Growing the empty file fills it with zero bytes, so a .png made here has a picture's name
    // but no picture data.
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(bytes));
    return path;
  }

  std::filesystem::path WritePicture(const char* name, int width, int height) const {
    const auto path = File(name);
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    // Qt picks the format from the suffix, so the file name alone decides between PNG and JPEG.
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string())));
    return path;
  }

  // Opens the window on path and returns what its labels show; the window stays open in dialog.
  static Shown Open(ObservedInfoDialog& dialog, const std::filesystem::path& path) {
    // Must come before Create, since the labels are filled while the window initialises.
    dialog.SetFilePath(QString::fromStdString(path.string()));
    EXPECT_NE(dialog.Create(nullptr, QStringLiteral("图片详细信息"), kModelessStyle, 256), nullptr)
        << dialog.GetSkinError().toStdString();
    dialog.CenterWindow();
    EXPECT_TRUE(WaitUntil([&] { return dialog.initialised; }));
    // A label the skin lacks gives a marker text, which fails the comparison instead of
    // dereferencing null.
    auto text = [&](const char* name) {
      auto* label = dui::FindControlAs<dui::CLabelUI>(dialog.GetPaintManager(), QString::fromLatin1(name));
      return label ? label->GetText() : QStringLiteral("<missing>");
    };
    return {text("Width"), text("Height"), text("UpdateTime"), text("FileSize")};
  }

  test_support::TemporaryFolder m_folder;
};

TEST_F(InfoDialogTest, SkinHasEveryLabelTheWindowFills) {
  ObservedInfoDialog dialog;
  Open(dialog, WriteBytes("page.png", 10));
  for (const char* name : kLabels)
    EXPECT_NE(dui::FindControlAs<dui::CLabelUI>(dialog.GetPaintManager(), QString::fromLatin1(name)), nullptr) << name;
  EXPECT_NE(dui::FindControlAs<dui::CButtonUI>(dialog.GetPaintManager(), u"closebtn"), nullptr);
  EXPECT_EQ(dialog.GetWidget()->objectName(), QStringLiteral("CInfoDialog"));
}

TEST_F(InfoDialogTest, SizesAndSizeTextsByTable) {
  // A picture when pixels are given, else a file of bytes bytes.
  struct Case {
    const char* file;
    long long bytes;
    int pictureWidth, pictureHeight;
    const char *width, *height, *fileSize;
  };
  // The size text changes its unit at 1024 * 1024 bytes: 1048575 / 1024 is 1023.99, cut to 1023
  // KB, while 1048576 gives 1.00 MB. A .png shows 0 by 0 even with 640 by 480 pixels, but .JPG in
  // capitals shows its size. A side of 20000 is still shown; 20001 leaves both labels empty.
  const Case cases[] = {
      {"below_a_megabyte.png", 1048575, 0, 0, "0", "0", "1023 KB"},
      {"one_megabyte.png", 1048576, 0, 0, "0", "0", "1.00 MB"},
      {"empty.tif", 0, 0, 0, "0", "0", "0 KB"},
      {"picture.png", 0, 640, 480, "0", "0", nullptr},
      {"picture.JPG", 0, 640, 480, "640", "480", nullptr},
      {"largest_shown.jpeg", 0, 20000, 2, "20000", "2", nullptr},
      {"too_wide.jpg", 0, 20001, 2, "", "", nullptr},
      {"too_high.jpg", 0, 2, 20001, "", "", nullptr},
  };
  for (const Case& c : cases) {
    const char* name = c.file;
    const auto path =
        c.pictureWidth > 0 ? WritePicture(name, c.pictureWidth, c.pictureHeight) : WriteBytes(name, c.bytes);
    ObservedInfoDialog dialog;
    const Shown shown = Open(dialog, path);
    EXPECT_EQ(shown.width, QString::fromUtf8(c.width)) << name;
    EXPECT_EQ(shown.height, QString::fromUtf8(c.height)) << name;
    // The encoded size of a picture is not fixed, so those rows hold nullptr and only a non-empty
    // text is asked for.
    if (c.fileSize) {
      EXPECT_EQ(shown.fileSize, QString::fromUtf8(c.fileSize)) << name;
    }
    EXPECT_FALSE(shown.fileSize.isEmpty()) << name;
    const QDateTime modified = QFileInfo(QString::fromStdString(path.string())).lastModified();
    EXPECT_EQ(shown.updateTime, modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) << name;
  }
}

TEST_F(InfoDialogTest, VideoPageShowsItsFrameSize) {
  const auto video = File("clip.mp4");
  // Needs ffmpeg on the search path. It makes one second of 320 by 240 test video, 10 frames,
  // small enough for a size in KB.
  const std::string command =
      "ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=10 -t 1 -pix_fmt yuv420p -y '" + video.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ObservedInfoDialog dialog;
  const Shown shown = Open(dialog, video);
  EXPECT_EQ(shown.width, QStringLiteral("320"));
  EXPECT_EQ(shown.height, QStringLiteral("240"));
  EXPECT_TRUE(shown.fileSize.endsWith(QStringLiteral(" KB")));
}

TEST_F(InfoDialogTest, MissingFileShowsNothingButZeroSize) {
  ObservedInfoDialog dialog;
  // gone.jpg is never created. Width and height read 0 here, unlike the empty texts of a picture
  // that is too large.
  const Shown shown = Open(dialog, File("gone.jpg"));
  EXPECT_EQ(shown.width, QStringLiteral("0"));
  EXPECT_EQ(shown.height, QStringLiteral("0"));
  EXPECT_TRUE(shown.updateTime.isEmpty());
  EXPECT_TRUE(shown.fileSize.isEmpty());
}

TEST_F(InfoDialogTest, CloseButtonEndsTheModalRunWithOne) {
  ObservedInfoDialog dialog;
  Open(dialog, WritePicture("page.jpg", 2480, 3508));
  // The condition never holds, so this only lets the time-out pass before the screenshot is taken.
  WaitUntil([] { return false; }, 200);
  SaveScreenshot(dialog.GetPaintManager(), QStringLiteral("info_dialog"), QStringLiteral("online"));
  // ShowModal blocks, so the click is queued beforehand and runs inside its event loop.
  QMetaObject::invokeMethod(
      qApp, [&] { dialog.GetPaintManager().FindControl(QStringLiteral("closebtn"))->Activate(); },
      Qt::QueuedConnection);
  EXPECT_EQ(dialog.ShowModal(), 1u);
}

// With the English interface the skin's own texts are translated.
TEST_F(InfoDialogTest, EnglishInterfaceTranslatesTheSkin) {
  const auto map = CTranslateXml::GetInstance()->ReadTranslateMap(
      (startup_test::ProgramFolder() + QStringLiteral("skin/Language/translate_eng.xml")).toStdU16String());
  // SetTranslateMap gets a bare pointer, so map must stay alive while it is set. It is set before
  // the window is created.
  dui::CPaintManagerUI::SetTranslateMap(map.get());
  ObservedInfoDialog dialog;
  Open(dialog, WritePicture("page.jpg", 1654, 2339));
  EXPECT_EQ(dialog.GetPaintManager().FindControl(QStringLiteral("closebtn"))->GetToolTip(), QStringLiteral("Close"));
  SaveScreenshot(dialog.GetPaintManager(), QStringLiteral("info_dialog_eng"), QStringLiteral("online"));
  // Taken back before map is destroyed; left in place, it would also reach windows opened by later
  // tests.
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
}

}  // namespace
