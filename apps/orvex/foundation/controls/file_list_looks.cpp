// The file list's looks: normal and highlighted nodes in list and thumbnail mode, the button bars
// of the highlighted node, and the switch between the two modes.
#include "controls/file_list.h"

#include <dui/basic_controls.h>
#include <dui/paint_manager.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include "program_globals.h"
#include "text_lookup.h"

namespace {

constexpr DWORD kNodeBackground = 0xFFF0F0F0;
constexpr const char* kListBar = "TreeNode_Ver_Selected";
constexpr const char* kThumbnailBar = "sub_ThumbHorSelected";
constexpr const char* kInsertButton = "TreeNode_Insert";
constexpr const char* kRescanButton = "TreeNode_ReScanning";
// The thumbnail bar's left edge: the check box's, left of the tile.
constexpr int kThumbnailBarLeft = 10;
// The list bar's left edge, right of the check box, and its text's indent.
constexpr int kListBarLeft = 30;
constexpr int kListBarIndent = 8;
constexpr int kListNodeIndent = 18;
constexpr int kBarRowHeight = 25;
// Right of a bar button's text, the space to the next one.
constexpr int kBarButtonGap = 12;
// A node's width in the main window's list at its panel's default width, the scroll bar shown:
// the bars wrap their buttons to it, so they lie inside the node there and when widened.
constexpr int kNarrowNodeWidth = 170;
constexpr int kThumbnailBarWidth = kNarrowNodeWidth - kThumbnailBarLeft;
constexpr int kListBarButtonsWidth = kNarrowNodeWidth - kListNodeIndent - kListBarLeft - kListBarIndent;

QString name_of(const char* name) { return QString::fromLatin1(name); }

QString file_name_of(const dui::CTreeNodeUI* node) { return QFileInfo(node->GetUserData()).fileName(); }

dui::CControlUI* find_in(dui::CTreeNodeUI* node, const char* name) { return node->FindSubControl(name_of(name)); }

// The check box is the node's folder button, one 16 x 16 cell of its picture.
void set_folder_padding(dui::CTreeNodeUI* node, RECT padding) {
  dui::CCheckBoxUI* box = node->GetFolderButton();
  box->SetPadding(padding);
  box->SetFixedWidth(16);
  box->SetFixedHeight(16);
}

void show_tile(dui::CTreeNodeUI* node, bool show) {
  if (show) EnsureThumbnailTile(node);
  if (dui::CControlUI* tile = find_in(node, "sub_ThumbVer")) tile->SetVisible(show);
}

void apply_normal_look(dui::CTreeNodeUI* node, bool thumbnails) {
  node->SetBkColor(kNodeBackground);
  node->SetBkImage(QString());
  if (thumbnails) {
    node->SetPadding(RECT{0, 0, 0, 0});
    node->SetFixedHeight(CMyDuiListviewUI::kThumbnailNodeHeight);
    node->SetItemText(QString());
    set_folder_padding(node, RECT{18, 15, 0, 0});
  } else {
    node->SetPadding(RECT{18, 22, 0, 0});
    node->SetFixedHeight(CMyDuiListviewUI::kListNodeHeight);
    node->SetItemText(file_name_of(node));
    set_folder_padding(node, RECT{0, 2, 0, 0});
  }
  show_tile(node, thumbnails);
}

void apply_highlighted_look(dui::CTreeNodeUI* node, bool thumbnails) {
  node->SetItemText(QString());
  if (thumbnails) {
    node->SetFixedHeight(CMyDuiListviewUI::kHighlightedThumbnailNodeHeight);
    node->SetBkColor(0xFFFFFFFF);
    node->SetBkImage(QStringLiteral("../FileListSelectItemBK2.png"));
    set_folder_padding(node, RECT{10, 15, 0, 0});
  } else {
    node->SetFixedHeight(CMyDuiListviewUI::kHighlightedListNodeHeight);
    node->SetBkImage(QStringLiteral("../FileListSelectItemBK.png"));
    set_folder_padding(node, RECT{18, 19, 0, 0});
  }
}

bool ends_in_digits(const QString& path) {
  static const QRegularExpression digits(QStringLiteral("\\d+$"));
  return digits.match(QFileInfo(path).completeBaseName()).hasMatch();
}

// A bar button's width: its translated text and the gap to the next one.
int bar_button_width(const QString& text) {
  const QString face = g_strLanguageCode == u"zho" ? QStringLiteral("微软雅黑") : QString();
  return GetTextWidth(nullptr, text, face, 12, false, false, false) + kBarButtonGap;
}

// A text button of the bar, placed by wrap_bar_buttons.
dui::CButtonUI* make_bar_button(const char* name, const char* text, const char* tip) {
  auto* button = new dui::CButtonUI;
  button->SetName(name_of(name));
  button->SetText(TranslateText(QString::fromUtf8(text)));
  button->SetToolTip(TranslateText(QString::fromUtf8(tip)));
  button->SetTextStyle(dui::DT_SINGLELINE | dui::DT_VCENTER | dui::DT_LEFT | dui::DT_END_ELLIPSIS);
  button->SetTextColor(0xFF808080);
  button->SetHotTextColor(0xFFFF973A);
  button->SetPushedTextColor(0xFFFFA302);
  button->SetFloat(true);
  return button;
}

// The buttons in their order; re-scanning is left out for videos and when it is not possible,
// inserting is collapsed unless the title ends in digits.
void add_bar_buttons(dui::CContainerUI* row, const QString& path, bool rescanPossible) {
  row->Add(make_bar_button("TreeNode_Delete", "删除", "彻底删除此文件"));
  const bool video = QFileInfo(path).suffix().compare(QStringLiteral("mp4"), Qt::CaseInsensitive) == 0;
  if (rescanPossible && !video) row->Add(make_bar_button(kRescanButton, "重扫", "重新扫描并替换当前文件"));
  dui::CButtonUI* insert = make_bar_button(kInsertButton, "插入", "在此文件之前进行插入扫描");
  if (!ends_in_digits(path)) {
    insert->SetMaxWidth(0);
    insert->SetMaxHeight(0);
  }
  row->Add(insert);
  row->Add(make_bar_button("TreeNode_Details", "详情", "文件详细信息"));
}

dui::CContainerUI* make_list_bar(dui::CTreeNodeUI* node, bool rescanPossible) {
  auto* bar = new dui::CVerticalLayoutUI;
  bar->SetName(name_of(kListBar));
  bar->SetFloat(true);
  auto* title = new dui::CLabelUI;
  title->SetName(QStringLiteral("TreeNode_Ver_Selected_TEXT"));
  title->SetFixedHeight(30);
  title->SetPadding(RECT{kListBarIndent, 11, 0, 0});
  title->SetText(file_name_of(node));
  title->SetToolTip(file_name_of(node));
  title->SetTextColor(0xFFFF973A);
  title->SetTextStyle(title->GetTextStyle() | dui::DT_END_ELLIPSIS);
  bar->Add(title);
  auto* row = new dui::CContainerUI;
  row->SetPadding(RECT{kListBarIndent, 5, 0, 0});
  add_bar_buttons(row, node->GetUserData(), rescanPossible);
  bar->Add(row);
  return bar;
}

dui::CContainerUI* make_thumbnail_bar(dui::CTreeNodeUI* node, bool rescanPossible) {
  auto* bar = new dui::CContainerUI;
  bar->SetName(name_of(kThumbnailBar));
  bar->SetFloat(true);
  add_bar_buttons(bar, node->GetUserData(), rescanPossible);
  return bar;
}

void set_float_pos(dui::CControlUI* control, int left, int top, int right, int bottom) {
  control->SetAttribute(QStringLiteral("pos"), QStringLiteral("%1,%2,%3,%4").arg(left).arg(top).arg(right).arg(bottom));
}

// Lays the shown buttons left to right, a button whose text would pass `width` starting a further
// row; a row's last button loses the gap that passes it. A collapsed one takes no room. Returns
// the number of rows.
int wrap_bar_buttons(dui::CContainerUI* holder, int width) {
  int rows = 1;
  int x = 0;
  for (int i = 0; i < holder->GetCount(); ++i) {
    dui::CControlUI* button = holder->GetItemAt(i);
    if (!button->IsOwnVisible()) continue;
    const int buttonWidth = button->GetMaxWidth() > 0 ? bar_button_width(button->GetText()) : 0;
    if (x > 0 && x + buttonWidth - kBarButtonGap > width) {
      ++rows;
      x = 0;
    }
    const int top = (rows - 1) * kBarRowHeight;
    set_float_pos(button, x, top, std::min(x + buttonWidth, width), buttonWidth > 0 ? top + kBarRowHeight : top);
    x += buttonWidth;
  }
  return rows;
}

// The highlighted node grows by the rows of its buttons: at the list's default width one row
// does not hold them in every language. In the thumbnail look they lie under the tile's caption.
void place_bar(dui::CTreeNodeUI* node, dui::CContainerUI* bar, bool thumbnails) {
  if (thumbnails) {
    const int height = wrap_bar_buttons(bar, kThumbnailBarWidth) * kBarRowHeight;
    const int top = CMyDuiListviewUI::kThumbnailNodeHeight;
    set_float_pos(bar, kThumbnailBarLeft, top, kThumbnailBarLeft + kThumbnailBarWidth, top + height);
    node->SetFixedHeight(CMyDuiListviewUI::kHighlightedThumbnailNodeHeight - kBarRowHeight + height);
    return;
  }
  auto* row = static_cast<dui::CContainerUI*>(bar->GetItemAt(1));
  const int extra = (wrap_bar_buttons(row, kListBarButtonsWidth) - 1) * kBarRowHeight;
  row->SetFixedHeight(kBarRowHeight + extra);
  const int height = CMyDuiListviewUI::kHighlightedListNodeHeight + extra;
  set_float_pos(bar, kListBarLeft, 0, kListBarLeft + kListBarIndent + kListBarButtonsWidth, height);
  node->SetFixedHeight(height);
}

dui::CContainerUI* bar_of(dui::CTreeNodeUI* node, bool thumbnails) {
  return static_cast<dui::CContainerUI*>(find_in(node, thumbnails ? kThumbnailBar : kListBar));
}

// Each look has its own bar, so a node may hold two insert buttons.
dui::CControlUI* insert_button_of(dui::CContainerUI* bar) {
  return bar ? bar->FindSubControl(name_of(kInsertButton)) : nullptr;
}

void hide_bars(dui::CTreeNodeUI* node) {
  for (const char* name : {kListBar, kThumbnailBar}) {
    if (dui::CControlUI* bar = find_in(node, name)) bar->SetVisible(false);
  }
}

}  // namespace

void CMyDuiListviewUI::ApplyNormalLook(dui::CTreeNodeUI* node) { apply_normal_look(node, showThumbnails != 0); }

void CMyDuiListviewUI::HighlightItem(int newIndex, int previousIndex, int insertVisible, bool rescanPossible) {
  dui::CTreeNodeUI* node = GetNode(newIndex);
  if (!node) return;
  const bool thumbnails = showThumbnails != 0;
  if (dui::CTreeNodeUI* previous = GetNode(previousIndex)) {
    apply_normal_look(previous, thumbnails);
    hide_bars(previous);
  }
  apply_highlighted_look(node, thumbnails);
  dui::CContainerUI* bar = bar_of(node, thumbnails);
  if (!bar) {
    bar = thumbnails ? make_thumbnail_bar(node, rescanPossible) : make_list_bar(node, rescanPossible);
    node->Add(bar);
  }
  if (dui::CControlUI* insert = insert_button_of(bar); insert && insertVisible >= 0) {
    insert->SetVisible(insertVisible == 1);
  }
  place_bar(node, bar, thumbnails);
  bar->SetVisible(true);
  SelectItem(newIndex, false, false);
  NeedUpdate();
  Invalidate();
}

void CMyDuiListviewUI::ClearHighlight() {
  if (dui::CTreeNodeUI* node = GetNode(GetCurSel())) {
    apply_normal_look(node, showThumbnails != 0);
    hide_bars(node);
  }
  SelectItem(-1, false, false);
  NeedUpdate();
}

void CMyDuiListviewUI::ShowListMode() {
  if (showThumbnails) SwitchLook(0);
}

void CMyDuiListviewUI::ShowThumbnailMode() {
  if (!showThumbnails) SwitchLook(1);
}

void CMyDuiListviewUI::SwitchLook(int thumbnails) {
  int insertState = -1;
  bool rescanPossible = true;
  const int selected = GetCurSel();
  {
    std::lock_guard lock(listLock);
    showThumbnails = thumbnails;
    for (int i = 0; i < GetCount(); ++i) {
      dui::CTreeNodeUI* node = GetNode(i);
      if (!node) continue;
      if (i == selected) {
        const dui::CControlUI* insert = insert_button_of(bar_of(node, thumbnails == 0));
        insertState = insert && insert->IsOwnVisible() ? 1 : 0;
        rescanPossible = find_in(node, kRescanButton) != nullptr;
      }
      apply_normal_look(node, thumbnails != 0);
      hide_bars(node);
    }
  }
  const SIZE oldRange = GetScrollRange();
  const int oldPos = GetScrollPos().cy;
  NeedUpdate();
  if (m_pManager) m_pManager->UpdateLayout();
  const SIZE newRange = GetScrollRange();
  if (oldRange.cy > 0)
    SetScrollPos(SIZE{0, static_cast<LONG>(static_cast<long long>(oldPos) * newRange.cy / oldRange.cy)});
  if (thumbnails) OnScroll(true);
  if (selected >= 0) HighlightItem(selected, selected, insertState, rescanPossible);
}
