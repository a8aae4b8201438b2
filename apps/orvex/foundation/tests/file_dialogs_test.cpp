// The choosers driven through Qt's own dialogs: the open limit, cancel, drive roots.
#include "file_dialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "logger.h"
#include "program_globals.h"
#include "qt_application.h"
#include "temp_home.h"
#include "text_lookup.h"

namespace {


// Answers the next file dialog: types text into its name field and accepts, or rejects it; the
// filters it offered go to offered and its title to title when given. A filter index given is
// chosen first, as in its list.
void answer_next_dialog(const QString& typed, bool is_accepted, QStringList* offered = nullptr, int filter = -1,
                        QString* title = nullptr) {
  // The helper returns at once, before any dialog exists, so it has to be called ahead of the
  // chooser. The timer then fires inside the event loop that the open dialog runs.
  auto* poll = new QTimer;
  // Everything is captured by value because the helper's own arguments are gone when the timer
  // fires. The two output pointers must therefore point at variables that live until the chooser
  // returns.
  QObject::connect(poll, &QTimer::timeout, [poll, typed, is_accepted, offered, filter, title] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      // A dialog that is not showing is passed over, and the timer keeps trying until a visible
      // one turns up.
      if (dialog == nullptr || !dialog->isVisible()) continue;
      // Stopping first makes one call answer one dialog. The timer is deleted later because this
      // code runs inside its own timeout signal.
      poll->stop();
      poll->deleteLater();
      if (offered) *offered = dialog->nameFilters();
      if (title) *title = dialog->windowTitle();
      if (filter >= 0) {
        // These object names belong to the widgets of Qt's own file dialog, so the helper depends
        // on that dialog being used rather than the platform's native one.
        auto* kinds = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        kinds->setCurrentIndex(filter);
        // Qt emits activated signals for a user's choice but not for setCurrentIndex, so they are
        // emitted by hand to make the dialog react as to a click in the list.
        emit kinds->activated(filter);
        emit kinds->textActivated(kinds->itemText(filter));
      }
      if (!is_accepted) {
        dialog->reject();
        return;
      }
      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
      // QFileDialog declares accept as protected. Calling it by name through the meta-object gets
      // round that and still runs the dialog's own checks on the typed name.
      QMetaObject::invokeMethod(dialog, "accept");
      return;
    }
  });
  poll->start(20);
}

class FileDialogs : public TempHome {
 protected:
  // The base fixture goes first because the log folder is placed under root().
  void SetUp() override {
    TempHome::SetUp();
    test_application();
    ASSERT_TRUE(g_logger.Open((root().string() + "/log/").c_str()));
  }
  // The log lies under root(), so it is closed before the base fixture tears its folder down.
  void TearDown() override {
    g_logger.Close();
    TempHome::TearDown();
  }
};

TEST_F(FileDialogs, OpeningTakesAtMost2000FilesAndLogsTheLimitOnce) {
  std::vector<std::u16string> chosen;
  // Paths run from page0.jpg to page2499.jpg, 500 more than the limit. None of them exists on
  // disk, so taking files does not depend on their being there.
  for (int i = 0; i < 2500; ++i) chosen.push_back(u"/pages/page" + win::utf8_to_utf16(std::to_string(i)) + u".jpg");
  std::vector<std::u16string> files = {u"kept"};
  // An empty choice returns 0 and must leave the earlier list alone.
  EXPECT_EQ(TakeOpenedFiles({}, files), 0);
  EXPECT_EQ(files, std::vector<std::u16string>{u"kept"});
  EXPECT_EQ(TakeOpenedFiles(chosen, files), 1);
  ASSERT_EQ(files.size(), 2000u);
  // Index 1999 in last place shows that the list was replaced, not extended: had "kept" stayed in
  // front, the 2000th entry would be page1998.jpg.
  EXPECT_EQ(files.back(), u"/pages/page1999.jpg");
  std::string log;
  // The text of every file in the log folder is joined, so the test needs no knowledge of the
  // log's file name.
  for (const auto& file : std::filesystem::directory_iterator(root() / "log")) log += read_file(file.path());
  std::size_t lines = 0;
  for (std::size_t at = log.find("Reached The Max Limit--2000"); at != std::string::npos;
       at = log.find("Reached The Max Limit--2000", at + 1)) {
    ++lines;
  }
  // One line is expected for the whole call, not one for each of the 500 paths dropped.
  EXPECT_EQ(lines, 1u);

  // Through the dialog: a chosen file replaces the list; a cancel chooses nothing and keeps it.
  write_file(root() / "one.jpg", "x");
  g_appPaths.storageFolder = wide(root());
  answer_next_dialog(QString::fromStdString((root() / "one.jpg").string()), true);
  EXPECT_EQ(OpenImageFileFromFolder(files, true, nullptr), 1);
  EXPECT_EQ(files, std::vector<std::u16string>{wide(root() / "one.jpg")});
  answer_next_dialog(QString(), false);
  EXPECT_EQ(OpenImageFileFromFolder(files, false, nullptr), 0);
  EXPECT_EQ(files.size(), 1u);
}

TEST_F(FileDialogs, SavingIntoAWritableFolderAndCancelling) {
  std::u16string path;
  answer_next_dialog(QString::fromStdString((root() / "out.pdf").string()), true);
  // Here 0 means a path was chosen and 1 means cancelled, the reverse of OpenImageFileFromFolder,
  // which returns 1 for a choice and 0 for a cancel.
  EXPECT_EQ(SelectFileToSave(path, u"PDF (*.pdf)|*.pdf||", u"Save", nullptr), 0);
  EXPECT_EQ(path, wide(root() / "out.pdf"));
  answer_next_dialog(QString(), false);
  EXPECT_EQ(SelectFileToSave(path, u"PDF (*.pdf)|*.pdf||", u"Save", nullptr), 1);
}

// A description that names its patterns already reads once: "tiff(*.tif)" showed as "tiff(*.tif) (*.tif)".
TEST_F(FileDialogs, EachFilterNamesItsPatternsOnce) {
  const struct {
    // Filters are pairs of description and patterns split by "|" and closed by "||". Patterns
    // split by "; " come out split by spaces. A description that differs from its patterns is kept
    // beside them, and one that is nothing but its bracketed pattern, such as "(*.tif)", shows as
    // the bare pattern.
    const char16_t* filter;
    QStringList shown;
  } cases[] = {
      {u"tiff(*.tif)|*.tif||", {QStringLiteral("tiff (*.tif)")}},
      {u"pdf(*.pdf)|*.pdf||", {QStringLiteral("pdf (*.pdf)")}},
      {u"PDF (*.pdf)|*.pdf||", {QStringLiteral("PDF (*.pdf)")}},
      {u"*.jpg *.mp4 |*.jpg; *.jpeg; *.mp4|JPEG (*.jpg)|*.jpg||",
       {QStringLiteral("*.jpg *.mp4 (*.jpg *.jpeg *.mp4)"), QStringLiteral("JPEG (*.jpg)")}},
      {u"GIF(*.gif)|*.gif|(*.tif)|*.tif|(*.*)|*.*||",
       {QStringLiteral("GIF (*.gif)"), QStringLiteral("*.tif"), QStringLiteral("*.*")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.filter).toStdString());
    std::u16string path;
    QStringList offered;
    // The dialog is rejected after its filters are read, hence the return value 1 below.
    answer_next_dialog(QString(), false, &offered);
    EXPECT_EQ(SelectFileToSave(path, c.filter, u"Save", nullptr), 1);
    EXPECT_EQ(offered, c.shown);
  }
}

// A name typed without its kind of file gets the kind chosen in the list; a name with one keeps it.
TEST_F(FileDialogs, ANameWithoutAKindGetsTheChosenOne) {
  const char16_t filter[] = u"BMP(*.bmp)|*.bmp|JPEG(*.jpg)|*.jpg|PNG(*.png)|*.png|(*.tif)|*.tif|(*.*)|*.*||";
  const struct {
    // An index into the filter list above: 0 is bmp, 1 jpg, 2 png, 3 tif and 4 any file. With -1
    // the list is left as the dialog opened it, and "page" then becomes page.bmp, from the first
    // filter.
    int chosen;
    const char* typed;
    // Filter 4 has no ending to give, so "page" stays bare. "notes.v2" under the jpg filter stays
    // too, because ".v2" already counts as a kind.
    const char* saved;
  } cases[] = {{-1, "page", "page.bmp"},    {2, "page", "page.png"}, {3, "page", "page.tif"},
               {2, "page.jpg", "page.jpg"}, {4, "page", "page"},     {1, "notes.v2", "notes.v2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " with filter " + std::to_string(c.chosen));
    std::u16string path;
    answer_next_dialog(QString::fromStdString((root() / c.typed).string()), true, nullptr, c.chosen);
    EXPECT_EQ(SelectFileToSave(path, filter, u"Save as", nullptr), 0);
    EXPECT_EQ(path, wide(root() / c.saved));
  }
}

TEST_F(FileDialogs, StorageFolderChosenAndKept) {
  std::filesystem::create_directories(root() / "store here");
  std::u16string folder;
  answer_next_dialog(QString::fromStdString((root() / "store here").string()), true);
  // A choice returns 1 and is written both to the argument and to g_appPaths.storageFolder; a
  // cancel returns 0 and leaves the global as it was.
  EXPECT_EQ(SelectStorageFolder(folder, nullptr, 1), 1);
  EXPECT_EQ(folder, wide(root() / "store here"));
  EXPECT_EQ(g_appPaths.storageFolder, folder);
  const std::u16string before = g_appPaths.storageFolder;
  answer_next_dialog(QString(), false);
  EXPECT_EQ(SelectStorageFolder(folder, nullptr, 2), 0);
  EXPECT_EQ(g_appPaths.storageFolder, before);
}

// Each chooser says what the folder is for: a batch tool's results go to a target folder, not
// the storage folder.
TEST_F(FileDialogs, FolderChooserTitlesByMode) {
  const struct {
    // Modes 0 and 1 share the storage title, while mode 2 asks for a folder whose jpg pictures are
    // imported, without its subfolders.
    int mode;
    const char16_t* title;
  } cases[] = {{0, u"设置文件存储位置"},
               {1, u"设置文件存储位置"},
               {2, u"导入该文件夹下全部jpg图片（不含子文件夹）"},
               {kTargetFolderMode, u"选择目标文件夹"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    QString shown;
    answer_next_dialog(QString(), false, nullptr, -1, &shown);
    std::u16string folder;
    EXPECT_EQ(SelectStorageFolder(folder, nullptr, c.mode), 0);
    // The expected title goes through the same text lookup, so the check does not depend on which
    // language is loaded.
    EXPECT_EQ(shown, TranslateText(QString::fromUtf16(c.title)));
  }
}

// A mount point counts as a root with or without its closing slash. /proc/self lies inside a mount
// without being one, so it does not count, and neither does an empty path.
TEST(DriveRoots, RootAndMountPointsByTable) {
  EXPECT_TRUE(IsDriveRoot(u"/"));
  EXPECT_TRUE(IsDriveRoot(u"/proc"));
  EXPECT_TRUE(IsDriveRoot(u"/proc/"));
  EXPECT_FALSE(IsDriveRoot(u"/proc/self"));
  EXPECT_FALSE(IsDriveRoot(u"/usr/share"));
  EXPECT_FALSE(IsDriveRoot(u""));
}

}  // namespace
