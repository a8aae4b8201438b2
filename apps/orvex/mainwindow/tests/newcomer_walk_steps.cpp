// A newcomer's first work with pictures of their own: "Add file" through the program's file
// chooser with the names typed, the busy window while they come in, the thumbnail look with
// each tile showing its page, selection by click, control-click and shift-click, a quarter turn
// saved and its tile turned, the window made smaller and the display modes "fit width" and
// "one-to-one" chosen from the tool bar's popup, then every page deleted through its tile into
// the Trash, the third first, down to the empty window. Markers: "busy" the texts the busy
// window showed, "listed" the page files in the list's order, "tiles" each tile's page and where
// its marker was seen, "counts" the selection count after each click, "rotated" the turned
// page's file, "turned tile" where its tile then shows the marker, "views" the panel, the page
// view and the marker seen for each display mode, "deleted" the deleted pages' files in order,
// "shown after deletion" the picture the view shows after the first, "empty" what the window
// shows at the end.
#include "controls/file_list.h"
#include "imageviews/image_control_ex.h"
#include "main_window.h"
#include "newcomer_walk_pictures.h"
#include "plain_dialog.h"
#include "skin_frame.h"
#include "walk_probe_support.h"

#include <dui/basic_controls.h>
#include <win/text.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>

namespace {

constexpr int kImportedPages = static_cast<int>(std::count_if(
    std::begin(kWalkPictures), std::end(kWalkPictures), [](const WalkPicture& picture) { return picture.importable; }));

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

// The box around the patch of the picture's marker colour within the area of the rendered
// window; empty when the area holds no such patch.
QRect MarkerBox(const QImage& rendered, const RECT& area, const WalkPicture& picture) {
  const QImage image = rendered.convertToFormat(QImage::Format_RGB32);
  int matching = 0;
  QRect box;
  for (int y = std::max(0, area.top); y < std::min(image.height(), area.bottom); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = std::max(0, area.left); x < std::min(image.width(), area.right); ++x) {
      if (std::abs(qRed(row[x]) - picture.red) < 30 && std::abs(qGreen(row[x]) - picture.green) < 30 &&
          std::abs(qBlue(row[x]) - picture.blue) < 30) {
        ++matching;
        box |= QRect(x, y, 1, 1);
      }
    }
  }
  return matching >= 16 ? box : QRect();
}

// The part of the image panel the page view covers: what of the page the user sees.
RECT SeenPartOfView(MainWindow* window) {
  RECT panel{};
  window->GetImagePanelRect(&panel);
  const RECT view = window->GetImageView()->GetPos();
  return RECT{std::max(panel.left, view.left), std::max(panel.top, view.top), std::min(panel.right, view.right),
              std::min(panel.bottom, view.bottom)};
}

// The walk's picture whose marker the shown page view holds; none while it shows none.
const WalkPicture* PictureInView() {
  MainWindow* window = ShownMainWindow();
  if (!window || !window->GetImageView() || !window->GetImageView()->IsVisible()) return nullptr;
  const QImage image = window->GetPaintManager().RenderToImage();
  for (const WalkPicture& picture : kWalkPictures) {
    if (!MarkerBox(image, SeenPartOfView(window), picture).isEmpty()) return &picture;
  }
  return nullptr;
}

// Where in the tile its page's marker is seen ("top-left" for a page as imported), or "none".
std::string MarkerPlaceInTile(int index) {
  MainWindow* window = ShownMainWindow();
  CMyDuiListviewUI* list = window ? window->GetFileList() : nullptr;
  if (!list || index < 0 || index >= list->GetCount()) return "none";
  const WalkPicture* picture = PictureOf(window->GetPageFiles()[static_cast<std::size_t>(index)]);
  // Scrolled to, as the user does to see a tile below the window's edge.
  list->EnsureVisible(index);
  dui::CControlUI* tile = list->GetItemAt(index);
  if (!picture || !tile) return "none";
  const RECT area = tile->GetPos();
  const QRect box = MarkerBox(window->GetPaintManager().RenderToImage(), area, *picture);
  if (box.isEmpty()) return "none";
  return std::string(box.center().y() < (area.top + area.bottom) / 2 ? "top" : "bottom") + "-" +
         (box.center().x() < (area.left + area.right) / 2 ? "left" : "right");
}

// Each tile of the list with where its page's marker is seen; all once every tile shows one.
std::vector<std::string> TileFindings(bool& all) {
  all = false;
  MainWindow* window = ShownMainWindow();
  CMyDuiListviewUI* list = window ? window->GetFileList() : nullptr;
  if (!list) return {};
  std::vector<std::string> findings;
  all = list->GetCount() == static_cast<int>(window->GetPageFiles().size());
  for (int i = 0; i < list->GetCount(); ++i) {
    const WalkPicture* picture = PictureOf(window->GetPageFiles()[static_cast<std::size_t>(i)]);
    const std::string place = MarkerPlaceInTile(i);
    all = all && place != "none";
    findings.push_back((picture ? picture->name : "?") + std::string(" marker ") + place);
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

// A page is shown and the view holds its picture.
bool ShownPageInView() {
  MainWindow* window = ShownMainWindow();
  if (!window || window->GetCurrentPage() < 0) return false;
  const WalkPicture* seen = PictureInView();
  return seen && seen == PictureOf(ShownFile());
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

// The page of the list that is not the turned one, first in the list's order.
int FirstUnturnedPage() {
  const std::vector<std::u16string>& files = ShownMainWindow()->GetPageFiles();
  const auto at =
      std::find_if(files.begin(), files.end(), [](const std::u16string& file) { return file != g_rotatedFile; });
  return static_cast<int>(at - files.begin());
}

int PageIndexOf(const std::u16string& file) {
  const std::vector<std::u16string>& files = ShownMainWindow()->GetPageFiles();
  return static_cast<int>(std::find(files.begin(), files.end(), file) - files.begin());
}

// The window made smaller, as a user drags its corner, until its image panel is a little
// smaller than the pictures: fitting then has something to shrink, and one-to-one shows more
// than the panel holds.
constexpr int kNarrowPanelWidth = kWalkPictureWidth - 20;
constexpr int kNarrowPanelHeight = kWalkPictureHeight - 20;

// Whether the window's controls are laid out for its present size, so that the panel's size
// goes with the window's.
bool LaidOutForItsSize(MainWindow* window) {
  dui::CPaintManagerUI& manager = window->GetPaintManager();
  const RECT client = manager.GetClientRect();
  const RECT root = manager.GetRoot() ? manager.GetRoot()->GetPos() : RECT{};
  return !manager.IsUpdateNeeded() && root.right - root.left == client.right - client.left &&
         root.bottom - root.top == client.bottom - client.top;
}

void NarrowWindow() {
  MainWindow* window = ShownMainWindow();
  const SIZE panel = window->GetImagePanelRect(nullptr);
  const RECT client = window->GetPaintManager().GetClientRect();
  const RECT frame = window->GetWindowRect();
  window->SetWindowPos(frame.left, frame.top, client.right - client.left - (panel.cx - kNarrowPanelWidth),
                       client.bottom - client.top - (panel.cy - kNarrowPanelHeight));
}

bool PanelNarrowed() {
  MainWindow* window = ShownMainWindow();
  if (!window || !LaidOutForItsSize(window)) return false;
  const SIZE panel = window->GetImagePanelRect(nullptr);
  return panel.cx == kNarrowPanelWidth && panel.cy == kNarrowPanelHeight;
}

CSkinFrame* ShownOptionPopup() {
  return dynamic_cast<CSkinFrame*>(dui::FindShownWindow(QStringLiteral("UISkinFrame")));
}

// The main window as the user sees it with the popup over it.
void ScreenshotWithPopup(CSkinFrame* popup, const QString& name) {
  MainWindow* window = ShownMainWindow();
  QImage image = window->GetPaintManager().RenderToImage();
  QPainter painter(&image);
  painter.drawImage(window->GetWidget()->mapFromGlobal(popup->GetWidget()->mapToGlobal(QPoint(0, 0))),
                    popup->GetPaintManager().RenderToImage());
  painter.end();
  QDir().mkpath(QStringLiteral("screenshots/walk"));
  image.save(QStringLiteral("screenshots/walk/%1.png").arg(name));
}

// Chooses a display mode as the user does: a click on the mode button the tool bar shows opens
// the popup of display options, a click on the option closes it. The popup closes when the main
// window loses the focus, which another program on a shared display may take; one closed before
// its option was clicked is opened again. True once the tool bar shows the chosen mode's button.
bool DisplayModeChosen(const char16_t* option, const char16_t* modeButton, const char* screenshot) {
  static QPointer<QWidget> clickedPopup;
  MainWindow* window = ShownMainWindow();
  if (!window) return false;
  if (CSkinFrame* popup = ShownOptionPopup()) {
    if (clickedPopup != popup->GetWidget() && Usable(popup->GetPaintManager(), option)) {
      clickedPopup = popup->GetWidget();
      ScreenshotWithPopup(popup, QString::fromLatin1(screenshot));
      Press("UISkinFrame", option);
    }
    return false;
  }
  if (Usable(window, modeButton)) return true;
  for (const char16_t* button : {u"t4_lr", u"t4_ud", u"t4_121"}) {
    if (Usable(window, button)) {
      Press("MainWindow", button);
      break;
    }
  }
  return false;
}

// The panel and the page view in window coordinates and the size of the marker the user sees in
// the view, after the view's name; a screenshot with the name.
void NoteView(const char* name) {
  MainWindow* window = ShownMainWindow();
  RECT panel{};
  window->GetImagePanelRect(&panel);
  const RECT view = window->GetImageView()->GetPos();
  const WalkPicture* picture = PictureOf(ShownFile());
  const QRect marker =
      picture ? MarkerBox(window->GetPaintManager().RenderToImage(), SeenPartOfView(window), *picture) : QRect();
  std::ostringstream line;
  line << name << " panel " << panel.left << ' ' << panel.top << ' ' << panel.right << ' ' << panel.bottom << " view "
       << view.left << ' ' << view.top << ' ' << view.right << ' ' << view.bottom << " marker " << marker.width() << ' '
       << marker.height();
  AppendMarker("views", line.str());
  Screenshot("MainWindow", (std::string("newcomer_") + name).c_str());
}

// The shown page's delete window answered with "to the Trash", and the page gone from the list
// and its folder, leaving the given number of pages; the page is noted in "deleted".
std::vector<Step> TrashShownPage(int pagesLeft) {
  return {
      {"the delete window",
       [] {
         CPlainDialog* dialog = ShownDeleteWindow();
         return dialog && Usable(dialog->GetPaintManager(), u"btnRemoveToTrash");
       },
       [] {
         Screenshot("UISkinPickerDialog", "newcomer_delete_window");
         Press("UISkinPickerDialog", u"btnRemoveToTrash");
       }},
      {"the page deleted",
       [pagesLeft] {
         MainWindow* window = ShownMainWindow();
         return window && !ShownDeleteWindow() && window->GetFileListCount() == pagesLeft &&
                !QFileInfo::exists(QString::fromStdU16String(g_deletedFile));
       },
       [] { AppendMarker("deleted", win::utf16_to_utf8(g_deletedFile)); }},
  };
}

// What the main window shows once its list is empty: "pages", "tiles" and its tip, if shown.
void NoteEmptyWindow() {
  MainWindow* window = ShownMainWindow();
  AppendMarker("empty", "pages " + std::to_string(window->GetPageFiles().size()));
  AppendMarker("empty", "tiles " + std::to_string(window->GetFileList()->GetCount()));
  dui::CControlUI* tip = Control(window, u"ScannerListTip");
  AppendMarker("empty", tip && tip->IsVisible() ? "tip " + tip->GetText().toStdString() : std::string("no tip"));
  AppendMarker("empty", window->GetImageView()->IsVisible() ? "page view shown" : "page view hidden");
}

}  // namespace

std::vector<Step> NewcomerWalk() {
  std::vector<Step> steps{
      // It opens maximised: room for every tile of the pictures on the display.
      {"the empty main window, maximised",
       [] {
         MainWindow* window = ShownMainWindow();
         return MainWindowReady() && Usable(window, u"AddFile") && window->IsMaximized() &&
                Usable(window, u"restorebtn");
       },
       [] {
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
       [] { Screenshot("MainWindow", "newcomer_turned_saved"); }},
      // The tile is redrawn once its new thumbnail is made; until then it shows the page as imported.
      {"the turned page's tile",
       [] {
         const std::string place = MarkerPlaceInTile(PageIndexOf(g_rotatedFile));
         return place != "top-left" && place != "none";
       },
       [] {
         Screenshot("MainWindow", "newcomer_turned_tile");
         AppendMarker("turned tile", MarkerPlaceInTile(PageIndexOf(g_rotatedFile)));
         Press("MainWindow", u"restorebtn");
       }},
      {"the window restored",
       [] {
         MainWindow* window = ShownMainWindow();
         return window && !window->IsMaximized() && Usable(window, u"maxbtn") && LaidOutForItsSize(window);
       },
       NarrowWindow},
      {"the narrower window", PanelNarrowed, [] { ClickTile(FirstUnturnedPage(), ""); }},
      {"a page as imported shown", [] { return CurrentPageIs(FirstUnturnedPage()) && ShownPageInView(); },
       [] { Screenshot("MainWindow", "newcomer_narrower"); }},
      {"fit width chosen",
       [] { return DisplayModeChosen(u"Display_lr", u"t4_lr", "newcomer_display_options") && ShownPageInView(); },
       [] { NoteView("fit_width"); }},
      {"one-to-one chosen",
       [] {
         return DisplayModeChosen(u"Display_121", u"t4_121", "newcomer_display_options_again") && ShownPageInView();
       },
       [] {
         NoteView("one_to_one");
         ClickTile(PageIndexOf(g_rotatedFile), "");
       }},
      {"the turned page shown one-to-one",
       [] { return CurrentPageIs(PageIndexOf(g_rotatedFile)) && ShownPageInView(); },
       [] {
         NoteView("turned_one_to_one");
         ClickTile(2, "");
       }},
      {"the third page shown", [] { return CurrentPageIs(2); },
       [] {
         g_deletedFile = ShownFile();
         PressShownDelete();
       }},
  };
  for (Step& step : TrashShownPage(kImportedPages - 1)) steps.push_back(std::move(step));
  steps.push_back({"a page shown after the deletion", [] { return PictureInView() != nullptr; },
                   [] {
                     Screenshot("MainWindow", "newcomer_deleted");
                     AppendMarker("shown after deletion", PictureInView()->name);
                   }});
  // The rest deleted one by one through the shown page's tile.
  for (int left = kImportedPages - 2; left >= 0; --left) {
    steps.push_back({"a page shown to delete", ShownPageInView, [] {
                       g_deletedFile = ShownFile();
                       PressShownDelete();
                     }});
    for (Step& step : TrashShownPage(left)) steps.push_back(std::move(step));
  }
  steps.push_back({"the empty list", [] { return ShownMainWindow() != nullptr; },
                   [] {
                     Screenshot("MainWindow", "newcomer_all_deleted");
                     NoteEmptyWindow();
                   }});
  return steps;
}
