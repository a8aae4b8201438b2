// Clipboard, fonts, cursors, tool tips and the tray icon.
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

namespace dui::test {
namespace {

TEST(RuntimeServices, ClipboardCarriesTextAndPictures) {
  SetClipboardText(QStringLiteral("条码 4006381333931"));
  EXPECT_EQ(GetClipboardText(), u"条码 4006381333931");
  QImage picture(7, 5, QImage::Format_RGB32);
  picture.fill(QColor(10, 20, 30));
  SetClipboardImage(picture);
  const QImage back = GetClipboardImage();
  // Only the size and a pixel are compared, since the picture may come back in another pixel
  // format.
  ASSERT_EQ(back.size(), picture.size());
  EXPECT_EQ(back.pixelColor(3, 2), QColor(10, 20, 30));
}

// Whatever face is asked for, even one that does not exist, the family found must have glyphs for
// both a Chinese character and a Japanese kana.
TEST(RuntimeServices, TheSuitesFaceStandsInWithACjkCompleteFont) {
  for (const char* face : {"微软雅黑", "Microsoft YaHei", "MS Gothic", "no such face"}) {
    const QString family = ResolveFontFamily(QString::fromUtf8(face));
    ASSERT_FALSE(family.isEmpty()) << face;
    const QFontMetrics metrics(QFont(family, 12));
    EXPECT_TRUE(metrics.inFontUcs4(0x5220)) << face << " -> " << family.toStdString();  // 删
    EXPECT_TRUE(metrics.inFontUcs4(0x30B4)) << face << " -> " << family.toStdString();  // ゴ
  }
}

// A program folder whose "Fonts/msyh.ttf" is DejaVu Sans; false when the system has no DejaVu.
bool MakeProgramFonts(const QTemporaryDir& dir) {
  // The copy gets the file name of another face but keeps its own family name inside, so "DejaVu
  // Sans" in a result proves that the file in the program's folder was used.
  const QString system = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  return dir.isValid() && QFile::exists(system) && QDir(dir.path()).mkdir(QStringLiteral("Fonts")) &&
         QFile::copy(system, dir.filePath(QStringLiteral("Fonts/msyh.ttf")));
}

TEST(RuntimeServices, ThePrograms_FontsFolderComesFirst) {
  QTemporaryDir dir;
  if (!MakeProgramFonts(dir)) GTEST_SKIP() << "no DejaVu font to stand in";
  // The instance path is shared by the whole process, so it is put back before the check, and
  // later tests find it as it was.
  const QString before = CPaintManagerUI::GetInstancePath();
  CPaintManagerUI::SetInstance(dir.path());
  const QString family = ResolveFontFamily(QStringLiteral("微软雅黑"));
  CPaintManagerUI::SetInstance(before);
  EXPECT_EQ(family, u"DejaVu Sans");
}

// The program's fonts and the windows' faces name the same files: each is read once, and stays
// registered until its last user lets it go.
TEST(RuntimeServices, AFontFileIsRegisteredOnceForAllItsUsers) {
  QTemporaryDir dir;
  if (!MakeProgramFonts(dir)) GTEST_SKIP() << "no DejaVu font to register";
  const QString file = dir.filePath(QStringLiteral("Fonts/msyh.ttf"));
  // The first of three uses of the file. The second names it by a roundabout path and must get the
  // same id, and the third comes from resolving the face below.
  const int first = RegisterFontFile(file);
  ASSERT_GE(first, 0);
  EXPECT_EQ(RegisterFontFile(dir.filePath(QStringLiteral("Fonts/../Fonts/msyh.ttf"))), first);
  const QString before = CPaintManagerUI::GetInstancePath();
  CPaintManagerUI::SetInstance(dir.path());
  EXPECT_EQ(ResolveFontFamily(QStringLiteral("Microsoft YaHei")), u"DejaVu Sans");
  CPaintManagerUI::SetInstance(before);
  // These two calls give back the two direct registrations. The use by the resolved face remains,
  // so the font stays available under the same id.
  UnregisterFontFile(first);
  UnregisterFontFile(first);
  EXPECT_EQ(QFontDatabase::applicationFontFamilies(first), QStringList{QStringLiteral("DejaVu Sans")})
      << "the face still uses it";
  EXPECT_EQ(RegisterFontFile(dir.filePath(QStringLiteral("Fonts/none.ttf"))), -1);
  const QString empty = dir.filePath(QStringLiteral("Fonts/empty.ttf"));
  // Opening for writing creates the file, and the temporary object closes it at once. It exists
  // but holds no font, so it is refused like a missing one.
  QFile(empty).open(QIODevice::WriteOnly);
  EXPECT_EQ(RegisterFontFile(empty), -1);
}

// Two registrations need two releases: after the first the family is still there, after the second
// it is gone. The file can then be registered anew, and the new id is not required to equal the
// old one.
TEST(RuntimeServices, FontFilesGoWhenTheirLastUserLetsThemGo) {
  const QString system = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
  if (!QFile::exists(system)) GTEST_SKIP() << "no DejaVu font to register";
  const int id = RegisterFontFile(system);
  ASSERT_GE(id, 0);
  EXPECT_EQ(RegisterFontFile(system), id);
  UnregisterFontFile(id);
  EXPECT_FALSE(QFontDatabase::applicationFontFamilies(id).isEmpty());
  UnregisterFontFile(id);
  EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).isEmpty());
  const int again = RegisterFontFile(system);
  EXPECT_GE(again, 0);
  UnregisterFontFile(again);
}

// Moving from the button to the label has to undo both effects: the hand becomes an arrow again,
// and the tip disappears because the label has none.
TEST(RuntimeServices, HoverShowsTheControlsCursorAndToolTip) {
  SkinWindow window(QStringLiteral(R"(<Window size="300,100"><HorizontalLayout>
      <Button name="b" text="Go" tooltip="Start scanning" width="100"/>
      <Label name="l" text="plain" width="100"/>
      <Edit name="e" width="100"/></HorizontalLayout></Window>)"));
  ASSERT_TRUE(window.Open());
  QTest::mouseMove(window.GetWidget(), CenterOf(window.Find(QStringLiteral("b"))));
  EXPECT_EQ(window.GetWidget()->cursor().shape(), Qt::PointingHandCursor);
  // Qt shows a tool tip only after the pointer has rested for a moment, so this waits for it.
  EXPECT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }, 2000));
  EXPECT_EQ(QToolTip::text(), u"Start scanning");
  QTest::mouseMove(window.GetWidget(), CenterOf(window.Find(QStringLiteral("l"))));
  EXPECT_EQ(window.GetWidget()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }, 2000));
}

TEST(RuntimeServices, TrayIconNeedsANotificationArea) {
  SkinWindow window(QStringLiteral("<Window size=\"100,100\"><Control/></Window>"));
  ASSERT_TRUE(window.Open());
  CTrayIcon tray;
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(QColor(0xFF, 0xA3, 0x02));
  // Desktops without a notification area are a valid case: every call must then report failure,
  // and the test still passes.
  const bool available = QSystemTrayIcon::isSystemTrayAvailable();
  EXPECT_EQ(tray.Add(window.GetHWND(), WM_USER + 65, icon, QStringLiteral("TAVO")), available);
  EXPECT_EQ(tray.IsAdded(), available);
  // Title and text are far longer than a balloon needs, and their length alone must not make the
  // call fail.
  EXPECT_EQ(tray.ShowBalloon(QString(70, u't'), QString(300, u'x')), available);
  // Called even if the icon was never added. Afterwards the icon counts as gone and balloons are
  // refused, whatever the desktop offers.
  tray.Remove();
  EXPECT_FALSE(tray.IsAdded());
  EXPECT_FALSE(tray.ShowBalloon(QStringLiteral("t"), QStringLiteral("x")));
}

}  // namespace
}  // namespace dui::test
