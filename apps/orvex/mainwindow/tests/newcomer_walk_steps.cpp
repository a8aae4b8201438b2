// A newcomer's first work with pictures of their own: "Add file" through the program's file
// chooser with the names typed, the busy window while they come in, the thumbnail look with
// each tile showing its page, selection by click, control-click and shift-click, a quarter turn
// saved, the third page deleted. Markers: "busy" the texts the busy window showed, "listed" the
// page files in the list's order, "tiles" each tile's page and whether its marker was seen,
// "counts" the selection count after each click, "rotated" the turned page's file, "deleted" the
// deleted page's file and "shown after deletion" the picture whose marker the view then shows.
#include "controls/file_list.h"
#include "imageviews/image_control_ex.h"
#include "main_window.h"
#include "newcomer_walk_pictures.h"
#include "plain_dialog.h"
#include "walk_probe_support.h"

#include <dui/basic_controls.h>
#include <win/text.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStringList>
#include <QTimer>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>

namespace {

QFileDialog* ShownFileDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// Every text of the busy window's tip, once each in the order shown.
void NoteBusyText() {
  dui::WindowImplBase* busy = Shown("UISkinPickerDialog");
  dui::CControlUI* tip = Control(busy, u"process_tip");
  if (!tip) return;
  static std::string last;
  const std::string text = tip->GetText().toStdString();
  if (text == last) return;
  if (last.empty()) Screenshot("UISkinPickerDialog", "newcomer_busy_window");
  last = text;
  AppendMarker("busy", text);
}

const WalkPicture* PictureOf(const std::u16string& file) {
  const std::string name = std::filesystem::path(win::utf16_to_utf8(file)).filename().string();
  for (const WalkPicture& picture : kWalkPictures) {
    if (name == picture.name) return &picture;
  }
  return nullptr;
}

// Whether the rectangle of the rendered window holds a patch of the picture's marker colour.
bool HoldsMarker(const QImage& image, const RECT& area, const WalkPicture& picture) {
  int matching = 0;
  for (int y = std::max(0, area.top); y < std::min(image.height(), area.bottom); ++y) {
    for (int x = std::max(0, area.left); x < std::min(image.width(), area.right); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (std::abs(qRed(pixel) - picture.red) < 30 && std::abs(qGreen(pixel) - picture.green) < 30 &&
          std::abs(qBlue(pixel) - picture.blue) < 30)
        ++matching;
    }
  }
  return matching >= 16;
}

// The walk's picture whose marker the shown page view holds; none while it shows none.
const WalkPicture* PictureInView() {
  MainWindow* window = ShownMainWindow();
  if (!window || !window->GetImageView() || !window->GetImageView()->IsVisible()) return nullptr;
  const QImage image = window->GetPaintManager().RenderToImage();
  for (const WalkPicture& picture : kWalkPictures) {
    if (HoldsMarker(image, window->GetImageView()->GetPos(), picture)) return &picture;
  }
  return nullptr;
}

// Each tile of the list with its page's marker; all of them once every tile shows its page.
std::vector<std::string> TileFindings(bool& all) {
  all = false;
  MainWindow* window = ShownMainWindow();
  CMyDuiListviewUI* list = window ? window->GetFileList() : nullptr;
  if (!list) return {};
  std::vector<std::string> findings;
  all = list->GetCount() == static_cast<int>(window->GetPageFiles().size());
  for (int i = 0; i < list->GetCount(); ++i) {
    const WalkPicture* picture = PictureOf(window->GetPageFiles()[static_cast<std::size_t>(i)]);
    // Scrolled to, as the user does to see a tile below the window's edge.
    list->EnsureVisible(i);
    dui::CControlUI* tile = list->GetItemAt(i);
    const bool seen =
        picture && tile && HoldsMarker(window->GetPaintManager().RenderToImage(), tile->GetPos(), *picture);
    all = all && seen;
    findings.push_back((picture ? picture->name : "?") + std::string(seen ? " marker" : " no marker"));
  }
  return findings;
}

// Clicks the middle of the list's tile as the mouse does, with the modifier key ("ctrl",
// "shift") held down on the display until ReleaseKey: the list asks the display for the keys held
// when it takes the click. The click goes to the window itself, so that other windows on a shared
// display cannot take it.
void ClickTile(int index, const std::string& key) {
  if (!key.empty() && std::system(("xdotool keydown " + key).c_str()) != 0) AppendMarker("stuck", "keydown " + key);
  MainWindow* window = ShownMainWindow();
  window->GetFileList()->EnsureVisible(index);
  const RECT area = window->GetFileList()->GetItemAt(index)->GetPos();
  QWidget* widget = window->GetWidget();
  const QPointF at((area.left + area.right) / 2, (area.top + area.bottom) / 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

void ReleaseKey(const std::string& key) {
  const std::string command = "xdotool keyup " + key;
  if (std::system(command.c_str()) != 0) AppendMarker("stuck", command);
}

// The selection count beside the list, noted with what was done.
void NoteCount(const std::string& click) {
  AppendMarker("counts", click + " " + Control(ShownMainWindow(), u"SelectNum")->GetText().toStdString());
}

std::u16string ShownFile() {
  MainWindow* window = ShownMainWindow();
  const int current = window->GetCurrentPage();
  return current >= 0 ? window->GetPageFiles()[static_cast<std::size_t>(current)] : std::u16string();
}

bool CurrentPageIs(int index) {
  MainWindow* window = ShownMainWindow();
  return window && window->GetCurrentPage() == index;
}

std::u16string g_rotatedFile;
std::u16string g_deletedFile;

// The delete window is a plain dialog, not one of the window library's skin windows.
CPlainDialog* ShownDeleteWindow() {
  return dynamic_cast<CPlainDialog*>(dui::FindShownWindow(QStringLiteral("UISkinPickerDialog")));
}

bool Usable(dui::CPaintManagerUI& manager, const char16_t* name) {
  dui::CControlUI* control = manager.FindControl(QString::fromUtf16(name));
  return control && control->IsVisible() && control->IsEnabled();
}

// Each tile holds the list look's and the thumbnail look's delete button; the shown one is pressed.
void PressShownDelete() {
  QTimer::singleShot(0, [] {
    MainWindow* window = ShownMainWindow();
    if (!window || window->GetCurrentPage() < 0) return;
    dui::CControlUI* tile = window->GetFileList()->GetItemAt(window->GetCurrentPage());
    if (!tile) return;
    dui::CControlUI* button = tile->FindControlIf(
        [](dui::CControlUI* control) { return control->GetName() == u"TreeNode_Delete" && control->IsVisible(); });
    if (button) button->Activate();
  });
}

}  // namespace

std::vector<Step> NewcomerWalk() {
  return {
      {"the empty main window", [] { return MainWindowReady() && Usable(ShownMainWindow(), u"AddFile"); },
       [] {
         // Room for every tile of the pictures on the display.
         Press("MainWindow", u"maxbtn");
         Screenshot("MainWindow", "newcomer_empty");
         Press("MainWindow", u"AddFile");
       }},
      {"the file chooser", [] { return ShownFileDialog() != nullptr; },
       [] {
         QFileDialog* dialog = ShownFileDialog();
         dialog->setDirectory(QString::fromLocal8Bit(std::getenv("ORVEX_PROBE_PICTURES")));
         QStringList names;
         for (const WalkPicture& picture : kWalkPictures) names << u'"' + QString::fromLatin1(picture.name) + u'"';
         dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(names.join(u' '));
         QDir().mkpath(QStringLiteral("screenshots/walk"));
         dialog->grab().save(QStringLiteral("screenshots/walk/newcomer_file_chooser.png"));
         QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
       }},
      {"the pictures in the list",
       [] {
         NoteBusyText();
         MainWindow* window = ShownMainWindow();
         return window && !window->HasBusyWindow() && g_nListReady == 1 && window->GetFileListCount() > 0;
       },
       [] {
         Screenshot("MainWindow", "newcomer_imported");
         for (const std::u16string& file : ShownMainWindow()->GetPageFiles())
           AppendMarker("listed", win::utf16_to_utf8(file));
         Press("MainWindow", u"Thumbnail");
       }},
      {"every tile showing its page",
       [] {
         bool all = false;
         TileFindings(all);
         return all;
       },
       [] {
         Screenshot("MainWindow", "newcomer_thumbnails");
         bool all = false;
         for (const std::string& finding : TileFindings(all)) AppendMarker("tiles", finding);
         ClickTile(1, "");
       }},
      {"a click on the second tile", [] { return CurrentPageIs(1); },
       [] {
         NoteCount("click");
         ClickTile(3, "ctrl");
       }},
      {"a control-click on the fourth tile", [] { return CurrentPageIs(3); },
       [] {
         ReleaseKey("ctrl");
         NoteCount("ctrl-click");
         ClickTile(0, "shift");
       }},
      {"a shift-click on the first tile", [] { return CurrentPageIs(0); },
       [] {
         ReleaseKey("shift");
         NoteCount("shift-click");
         Screenshot("MainWindow", "newcomer_selection");
         Press("MainWindow", u"t2_Rotate");
       }},
      {"the turning tools", [] { return Usable(ShownMainWindow(), u"RotateR90"); },
       [] {
         g_rotatedFile = ShownFile();
         AppendMarker("rotated", win::utf16_to_utf8(g_rotatedFile));
         Press("MainWindow", u"RotateR90");
       }},
      {"the turned page to save", [] { return Usable(ShownMainWindow(), u"RotateSaveBtn"); },
       [] {
         Screenshot("MainWindow", "newcomer_turned");
         Press("MainWindow", u"RotateSaveBtn");
       }},
      {"the turned page saved",
       [] {
         return QImageReader(QString::fromStdU16String(g_rotatedFile)).size() ==
                QSize(kWalkPictureHeight, kWalkPictureWidth);
       },
       [] {
         Screenshot("MainWindow", "newcomer_turned_saved");
         ClickTile(2, "");
       }},
      {"the third page shown", [] { return CurrentPageIs(2); },
       [] {
         g_deletedFile = ShownFile();
         PressShownDelete();
       }},
      {"the delete window",
       [] {
         CPlainDialog* dialog = ShownDeleteWindow();
         return dialog && Usable(dialog->GetPaintManager(), u"btnRemoveToTrash");
       },
       [] {
         ShownDeleteWindow()->GetPaintManager().RenderToImage().save(
             QStringLiteral("screenshots/walk/newcomer_delete_window.png"));
         QTimer::singleShot(0, [] {
           if (CPlainDialog* dialog = ShownDeleteWindow())
             if (dui::CControlUI* button = dialog->GetPaintManager().FindControl(QStringLiteral("btnRemoveToTrash")))
               button->Activate();
         });
       }},
      {"the page deleted",
       [] {
         MainWindow* window = ShownMainWindow();
         return window && !ShownDeleteWindow() && window->GetFileListCount() == 4 &&
                !QFileInfo::exists(QString::fromStdU16String(g_deletedFile));
       },
       [] { AppendMarker("deleted", win::utf16_to_utf8(g_deletedFile)); }},
      {"a page shown after the deletion", [] { return PictureInView() != nullptr; },
       [] {
         Screenshot("MainWindow", "newcomer_deleted");
         AppendMarker("shown after deletion", PictureInView()->name);
       }},
  };
}
