// CPublicData::CreateFileTreeNode: one page node of the file list with its thumbnail tile.
#include <dui/basic_controls.h>

#include "controls/file_list.h"
#include "file_functions.h"
#include "program_globals.h"
#include "public_data.h"

namespace {

// Builds a page node of the file list: check box pictures, caption, file path and, for thumbnails,
// a floating tile with a framed picture above the file name. The tile's parts have the mouse
// switched off, so that they do not take clicks themselves. A node created as a row gets its tile
// later through EnsureThumbnailTile, which reads the path from the node's user data. The picture
// stays empty here; ApplyThumbnail fills it in.
dui::CControlUI* transparent(dui::CControlUI* control) {
  control->SetMouseEnabled(false);
  return control;
}

// The centred picture: empty layouts on both sides of the picture's column and above and below it.
dui::CContainerUI* make_picture_frame() {
  auto* frame = new dui::CHorizontalLayoutUI;
  frame->SetName(QStringLiteral("ImgContainer_Sel"));
  frame->SetPadding(RECT{9, 13, 0, 0});
  frame->SetFixedWidth(110);
  frame->SetFixedHeight(110);
  frame->SetBkImage(QString());
  frame->SetBorderSize(2);
  frame->SetBorderColor(0xFFE7E7E7);
  frame->SetBkColor(0xFFE7E7E7);
  auto* column = new dui::CVerticalLayoutUI;
  // ApplyThumbnail looks up this name and the picture's to set the column's width and the
  // picture's height; the empty layouts around them take up the rest of the 110 x 110 frame.
  column->SetName(QStringLiteral("sub_Thumb_Ver"));
  column->Add(transparent(new dui::CHorizontalLayoutUI));
  auto* picture = new dui::CLabelUI;
  picture->SetName(QStringLiteral("sub_ThumbImage"));
  column->Add(transparent(picture));
  column->Add(transparent(new dui::CHorizontalLayoutUI));
  frame->Add(transparent(new dui::CHorizontalLayoutUI));
  frame->Add(transparent(column));
  frame->Add(transparent(new dui::CHorizontalLayoutUI));
  return frame;
}

dui::CContainerUI* make_tile(const QString& fileName) {
  auto* tile = new dui::CVerticalLayoutUI;
  // EnsureThumbnailTile and the code that shows or hides tiles find the tile by this name, so a
  // change here must be made there too.
  tile->SetName(QStringLiteral("sub_ThumbVer"));
  tile->SetFixedHeight(160);
  tile->SetFloat(true);
  tile->SetAttribute(QStringLiteral("pos"), QStringLiteral("30,3,170,155"));
  tile->Add(transparent(make_picture_frame()));
  auto* caption = new dui::CLabelUI;
  caption->SetFixedHeight(30);
  caption->SetText(fileName);
  caption->SetToolTip(fileName);
  caption->SetTextColor(0xFF808080);
  caption->SetTextStyle(dui::DT_SINGLELINE | dui::DT_VCENTER | dui::DT_CENTER | dui::DT_END_ELLIPSIS);
  tile->Add(transparent(caption));
  return tile;
}

}  // namespace

void EnsureThumbnailTile(dui::CTreeNodeUI* node) {
  // A node that already has its tile is left alone, so callers may ask repeatedly without getting
  // a second one.
  if (!node || node->FindSubControl(QStringLiteral("sub_ThumbVer"))) return;
  node->Add(make_tile(QString::fromStdU16String(GetFileNameFromPath(node->GetUserData().toStdU16String()))));
}

int CPublicData::CreateFileTreeNode(std::u16string filePath, dui::CTreeNodeUI* node, int viewMode,
                                    CMyDuiListviewUI* list) {
  if (!node) return 1;
  const QString program = QString::fromStdU16String(g_strProgramFolder);
  // Both states come from one picture: the upper 16 x 16 cell is the unchecked box, the cell below
  // it the checked one.
  node->SetAttribute(QStringLiteral("folderattr"),
                     QStringLiteral("normalimage=\"file='") + program +
                         QStringLiteral("/skin/FileListAllPage.png' source='0,0,16,16'\" selectedimage=\"file='") +
                         program + QStringLiteral("/skin/FileListAllPage.png' source='0,16,16,32'\""));
  const QString fileName = QString::fromStdU16String(GetFileNameFromPath(filePath));
  node->SetPadding(RECT{18, 22, 0, 0});
  node->SetItemTextColor(0xFF000000);
  node->SetItemText(fileName);
  node->GetItemButton()->SetPadding(RECT{10, 0, 0, 0});
  node->GetTreeNodeHoriznotal()->SetToolTip(fileName);
  // The full path is kept on the node because the thumbnail requests, a tile built later and the
  // button bars all read it from there.
  node->SetUserData(QString::fromStdU16String(filePath));
  if (list) node->GetFolderButton()->SetName(list->GetName());
  node->GetFolderButton()->SetPadding(RECT{0, 0, 0, 0});
  // A list shown as rows builds the tile when it first shows thumbnails.
  if (viewMode != 0) node->Add(make_tile(fileName));
  if (viewMode == 1) {
    node->SetPadding(RECT{0, 0, 0, 0});
    node->SetItemText(QString());
    node->SetBkImage(QString());
    node->SetFixedHeight(160);
    node->GetFolderButton()->SetPadding(RECT{10, 15, 0, 0});
  }
  if (list) {
    // The node joins the list only when it is complete, and before the refresh, whose pass looks
    // nodes up in the list. Without a list, adding the node is left to the caller.
    list->Add(node);
    if (viewMode == 1) list->RefreshVisibleThumbnails();
  }
  return 0;
}
