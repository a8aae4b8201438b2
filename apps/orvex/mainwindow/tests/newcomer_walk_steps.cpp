// A newcomer's first work with pictures of their own: "Add file" through the program's file
// chooser with the names typed, the busy window while they come in, the thumbnail look with
// each tile showing its page. Markers: "busy" the texts the busy window showed, "listed" the
// page files in the list's order, "tiles" each tile's page and whether its marker was seen.
#include "controls/file_list.h"
#include "main_window.h"
#include "newcomer_walk_pictures.h"
#include "walk_probe_support.h"

#include <dui/basic_controls.h>
#include <win/text.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QStringList>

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

// Each tile of the list with its page's marker; all of them once every tile shows its page.
std::vector<std::string> TileFindings(bool& all) {
  all = false;
  MainWindow* window = ShownMainWindow();
  CMyDuiListviewUI* list = window ? window->GetFileList() : nullptr;
  if (!list) return {};
  const QImage image = window->GetPaintManager().RenderToImage();
  std::vector<std::string> findings;
  all = list->GetCount() == static_cast<int>(window->GetPageFiles().size());
  for (int i = 0; i < list->GetCount(); ++i) {
    const WalkPicture* picture = PictureOf(window->GetPageFiles()[static_cast<std::size_t>(i)]);
    dui::CControlUI* tile = list->GetItemAt(i);
    const bool seen = picture && tile && HoldsMarker(image, tile->GetPos(), *picture);
    all = all && seen;
    findings.push_back((picture ? picture->name : "?") + std::string(seen ? " marker" : " no marker"));
  }
  return findings;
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
       }},
  };
}
