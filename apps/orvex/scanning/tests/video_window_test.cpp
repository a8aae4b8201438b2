// The live-video window on the virtual camera: opening through the grabber, the wait dialog, the device
// controls, snapshots and the tip, and its teardown.
#include "video_window_fixture.h"

#include "scanning/tip_window.h"

#include "foundation/wait_dialog.h"

#include <dui/basic_controls.h>

#include <QFileInfo>
#include <QProcess>
#include <QWidget>

#include <chrono>

namespace video_test {
namespace {

bool IsShown(CWaitDialog* dialog) { return dialog && dialog->GetWidget() && dialog->GetWidget()->isVisible(); }

std::string Identify(const std::u16string& path) {
  QProcess identify;
  identify.start(QStringLiteral("identify"),
                 {QStringLiteral("-format"), QStringLiteral("%m %w %h"), QString::fromStdU16String(path)});
  identify.waitForFinished(20000);
  return identify.readAllStandardOutput().toStdString();
}

TEST_F(VideoWindowTest, OpensOnTheCameraBehindTheWaitDialog) {
  window = std::make_unique<CVideoDisplayWindow>(owner, firmware);
  ASSERT_NE(window->Create(nullptr, QStringLiteral("VideoTabFrame"), 0x10CF0000, 0x100), nullptr)
      << window->GetSkinError().toStdString();
  window->ShowWindow(true, true);
  // Until the camera delivers, the wait dialog covers the video and the device controls stay off.
  ASSERT_TRUE(WaitUntil([&] { return IsShown(window->GetWaitDialog()); }));
  EXPECT_FALSE(Control("StartRecording")->IsEnabled());
  EXPECT_FALSE(Control("Normal_Btn")->IsEnabled());
  ASSERT_TRUE(WaitUntil([&] { return Control("SaveImageBtn")->IsEnabled(); }));
  EXPECT_EQ(Status(), CPreviewVideoControl::kPreviewing);
  ASSERT_TRUE(WaitUntil([&] { return !IsShown(window->GetWaitDialog()); }));
  for (const char* name : {"StartRecording", "Freeze", "Normal_Btn", "video_curve", "Color1", "Clear_Btn"})
    EXPECT_TRUE(Control(name)->IsEnabled()) << name;
  EXPECT_TRUE(dynamic_cast<dui::COptionUI*>(Control("Normal_Btn"))->IsSelected());
  EXPECT_TRUE(Control("RecordingVideoInfo")->IsVisible());
  EXPECT_EQ(Control("RecordingVideoInfo")->GetText(), QStringLiteral("( 00:00:00 / 0MB )"));
  EXPECT_EQ(Control("labRecordResolution")->GetText(), QStringLiteral("1920 × 1080"));
  // No firmware answers here: the version is asked once per open and no focus wait starts.
  EXPECT_EQ(firmware.versionReads, 1);
  EXPECT_TRUE(firmware.focusModes.empty());
  SaveScreenshot(QStringLiteral("idle"));
}

TEST_F(VideoWindowTest, SnapshotIsWrittenImportedAndTheTipClosesItself) {
  OpenWindow();
  Pump(300);
  const auto started = std::chrono::steady_clock::now();
  Click("SaveImageBtn");
  const auto shown = std::chrono::steady_clock::now() - started;
  EXPECT_GE(shown, std::chrono::milliseconds(450)) << "the tip stays half a second";
  EXPECT_LT(shown, std::chrono::seconds(5));
  ASSERT_EQ(owner.imports.size(), 1u);
  const QFileInfo file(QString::fromStdU16String(owner.imports.front()));
  EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("image_"))) << file.fileName().toStdString();
  EXPECT_TRUE(file.fileName().endsWith(QStringLiteral(".jpg")));
  EXPECT_EQ(file.absolutePath().toStdU16String(), Folder());
  EXPECT_EQ(Identify(owner.imports.front()), "JPEG 1920 1080");
}

TEST_F(VideoWindowTest, TipWindowShowsItsNotice) {
  OpenWindow();
  CTipWindow tip(QStringLiteral("TipWindow.xml"));
  ASSERT_NE(tip.Create(window->GetHWND(), QStringLiteral("TipWindow"), 0x96C80000, 0x100), nullptr)
      << tip.GetSkinError().toStdString();
  tip.CenterWindow();
  tip.ShowWindow(true, true);
  SaveScreenshot(QStringLiteral("tip_window"));
  EXPECT_EQ(tip.ShowModal(), 1u) << "closed by its own timer";
}

TEST_F(VideoWindowTest, ASnapshotWithTheCameraClosedDoesNothing) {
  OpenWindow();
  Video().StopPreview();
  Click("SaveImageBtn");
  EXPECT_TRUE(owner.imports.empty());
}

}  // namespace
}  // namespace video_test
