// The page-order window: the list of pages, the move buttons of the selected page and its preview.
#include "export/pdf_list_window.h"

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/find_control.h>
#include <dui/list.h>
#include <dui/treeview.h>

#include "foundation/controls/file_list.h"
#include "foundation/logger.h"
#include "foundation/program_messages.h"
#include "imageviews/image_control_ex.h"

namespace {

// Lets the user put pages in order and hands the new order back. SetFileList stores the paths,
// OnWindowInit loads them into the list, and kMsgImportsAllowed gives the nodes their hidden move
// buttons. Selecting a page shows its buttons and its preview; a click on one moves the node
// within the list. m_inputFiles keeps the given order throughout, and the confirming click reads
// the new order from the nodes into m_outputFiles.
struct MoveButton {
  const char16_t* name;
  const char* tooltip;
  const char* image;
  PageMove move;
};

// Creation, showing and click handling all go through this table, so a button's name has to be the
// same for all three. The first name also marks a node that already has its buttons.
constexpr MoveButton kMoveButtons[] = {
    {u"TreeNode_Top", "上移到顶部", "MoveTop.png", PageMove::kTop},
    {u"TreeNode_Up", "上移", "MoveUp.png", PageMove::kUp},
    {u"TreeNode_Down", "下移", "MoveDown.png", PageMove::kDown},
    {u"TreeNode_Bottom", "下移到底部", "MoveBottom.png", PageMove::kBottom},
};

constexpr DWORD kMoveTextColour = 0xFF898A8E;
constexpr DWORD kMoveHotTextColour = 0xFFFFA302;

// A move picture is a strip of four 26 x 26 states, top to bottom: normal, hot, pushed, disabled.
QString state_image(const char* image, int state) {
  // The source rectangle is left, top, right, bottom: state 2 gives '0,52,26,78'.
  return QStringLiteral("file='%1' source='0,%2,26,%3'")
      .arg(QString::fromLatin1(image))
      .arg(state * 26)
      .arg(state * 26 + 26);
}

// Climbs from a control to the nearest enclosing tree node. The buttons of all nodes share the
// same names, so this climb is what tells which page a click belongs to. Null when no ancestor is
// a node.
dui::CTreeNodeUI* node_of(dui::CControlUI* control) {
  for (; control != nullptr; control = control->GetParent()) {
    if (control->GetClass() == u"TreeNodeUI") return static_cast<dui::CTreeNodeUI*>(control);
  }
  return nullptr;
}

}  // namespace

CPdfListWindow::~CPdfListWindow() = default;

QString CPdfListWindow::GetWindowClassName() const { return QStringLiteral("CPdfListWindow"); }
QString CPdfListWindow::GetSkinFolder() { return QStringLiteral("skin/"); }
QString CPdfListWindow::GetSkinFile() { return QStringLiteral("PDF_PreviewDialog.xml"); }

LRESULT CPdfListWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

// Only stored here; OnWindowInit reads it once, so a later call would not change the list on
// screen.
void CPdfListWindow::SetFileList(const std::vector<std::u16string>& paths) { m_inputFiles = paths; }

dui::CControlUI* CPdfListWindow::CreateControl(const QString& className) {
  // OnWindowInit finds the list by this type, so the skin's list tag has to produce a
  // CMyDuiListviewUI. Other tags give null.
  if (className.compare(QLatin1String(kFileListTag), Qt::CaseInsensitive) == 0) return new CMyDuiListviewUI();
  return nullptr;
}

LRESULT CPdfListWindow::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  // Thumbnail loading stops before the base class takes down the window and the list with it.
  if (m_pList != nullptr) m_pList->StopThumbnailLoading();
  return WindowImplBase::OnClose(uMsg, wParam, lParam, bHandled);
}

LRESULT CPdfListWindow::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg == kMsgImportsAllowed && m_pList != nullptr) {
    // AddMoveButtons skips nodes that have their buttons, so the message may come more than once.
    // The height is taken again afterwards because a node may have gained a tile.
    for (int i = 0; i < m_pList->GetCount(); ++i) AddMoveButtons(m_pList->GetNode(i));
    TakeItemHeight();
  }
  return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void CPdfListWindow::Notify(dui::TNotifyUI& msg) {
  const QString name = msg.pSender != nullptr ? msg.pSender->GetName() : QString();
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    OnWindowInit();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK) && msg.pSender != nullptr) {
    OnClick(msg.pSender);
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_ITEMSELECT) && name == u"pic_list") {
    // lParam is taken as the index selected before this one, whose buttons have to be hidden; the
    // new index comes from the list itself.
    OnItemSelect(static_cast<int>(msg.lParam));
  }
}

void CPdfListWindow::OnWindowInit() {
  m_pList = dui::FindControlAs<CMyDuiListviewUI>(m_pm, u"pic_list");
  if (m_pList != nullptr) {
    if (dui::CScrollBarUI* bar = m_pList->GetVerticalScrollBar()) {
      bar->SetFixedWidth(6);
      bar->SetAttribute(QStringLiteral("showbutton1"), QStringLiteral("false"));
      bar->SetAttribute(QStringLiteral("showbutton2"), QStringLiteral("false"));
      for (const char* state : {"bknormalimage", "bkhotimage", "bkpushedimage", "bkdisabledimage"}) {
        bar->SetAttribute(QString::fromLatin1(state), QStringLiteral("FileListBK.png"));
      }
      for (const char* state : {"railnormalimage", "railhotimage", "railpushedimage", "raildisabledimage"}) {
        bar->SetAttribute(QString::fromLatin1(state), QString());
      }
      for (const char* state : {"thumbnormalimage", "thumbhotimage", "thumbpushedimage", "thumbdisabledimage"}) {
        bar->SetAttribute(QString::fromLatin1(state), QStringLiteral("FileListThumb.png"));
      }
    }
    m_pList->SetVisibleFolderBtn(false);
    // The thumbnail look: the pages are told apart by their pictures, and a node is high enough
    // for the column of move buttons beside its tile.
    m_pList->LoadItems(m_inputFiles, 1, 0);
  }
  m_pImagePanel = dui::FindControlAs<dui::CContainerUI>(m_pm, u"imgpanel");
  m_pPreview = new ImageControlEx();
  // A floating control is placed by the position and size SelectNode gives it, not by the panel's
  // layout.
  m_pPreview->SetFloat(true);
  if (m_pImagePanel != nullptr) m_pImagePanel->Add(m_pPreview);
  // With no items yet this leaves the height at 0; the kMsgImportsAllowed handler measures again.
  TakeItemHeight();
}

void CPdfListWindow::TakeItemHeight() {
  if (m_pList == nullptr || m_pList->GetCount() == 0) return;
  const dui::CControlUI* first = m_pList->GetItemAt(0);
  const int fixed = first->GetFixedHeight();
  // A fixed height wins; at 0 the laid-out rectangle counts, so top 10 and bottom 130 give 120.
  m_nItemHeight = fixed > 0 ? fixed : first->GetPos().bottom - first->GetPos().top;
}

// The buttons sit beside the thumbnail tile; a node built for the list look gets its tile first.
void CPdfListWindow::AddMoveButtons(dui::CTreeNodeUI* node) {
  // The presence of the first button stands for the whole column, which keeps a second one from
  // being added.
  if (node == nullptr || node->FindSubControl(QString::fromUtf16(kMoveButtons[0].name)) != nullptr) return;
  EnsureThumbnailTile(node);
  dui::CControlUI* tile = node->FindSubControl(QStringLiteral("sub_ThumbVer"));
  if (tile == nullptr) return;
  tile->SetPos(tile->GetPos());
  auto* layout = new dui::CVerticalLayoutUI();
  layout->SetName(QStringLiteral("verBtnLayout"));
  layout->SetPadding(RECT{0, 15, 0, 0});
  for (const MoveButton& row : kMoveButtons) {
    auto* button = new dui::CButtonUI();
    button->SetName(QString::fromUtf16(row.name));
    button->SetText(QString());
    button->SetToolTip(dui::CPaintManagerUI::TranslateText(QString::fromUtf8(row.tooltip)));
    button->SetMaxWidth(70);
    button->SetMaxHeight(35);
    button->SetFixedWidth(26);
    button->SetFixedHeight(26);
    button->SetTextColor(kMoveTextColour);
    button->SetHotTextColor(kMoveHotTextColour);
    button->SetPushedTextColor(kMoveHotTextColour);
    button->SetTextStyle(1);
    button->SetPadding(RECT{100, 0, 0, 0});
    button->SetNormalImage(state_image(row.image, 0));
    button->SetHotImage(state_image(row.image, 1));
    button->SetPushedImage(state_image(row.image, 2));
    button->SetDisabledImage(state_image(row.image, 3));
    // Hidden until OnItemSelect shows the column of the selected page.
    button->SetVisible(false);
    button->SetEnabled(true);
    layout->Add(button);
  }
  node->GetTreeNodeHoriznotal()->Add(layout);
  layout->NeedUpdate();
}

void CPdfListWindow::ShowMoveButtons(dui::CTreeNodeUI* node, bool visible) {
  if (node == nullptr) return;
  for (const MoveButton& row : kMoveButtons) {
    // A node whose buttons are not built yet is passed over without effect.
    if (dui::CControlUI* button = node->FindSubControl(QString::fromUtf16(row.name))) button->SetVisible(visible);
  }
}

void CPdfListWindow::OnItemSelect(int previous) {
  if (m_pList == nullptr) return;
  // Clears every highlight first, so that only the node SelectNode paints below carries one,
  // whatever moved in between.
  for (int i = 0; i < m_pList->GetCount(); ++i) m_pList->GetItemAt(i)->SetBkImage(QString());
  dui::CTreeNodeUI* selected = m_pList->GetNode(m_pList->GetCurSel());
  ShowMoveButtons(selected, true);
  // After a move the same node can be selected again. Without the comparison its buttons would be
  // shown and hidden at once. The previous index may by then belong to another page, for which
  // hiding does no harm.
  if (previous >= 0 && m_pList->GetNode(previous) != selected) ShowMoveButtons(m_pList->GetNode(previous), false);
  SelectNode(selected, 1);
}

void CPdfListWindow::SelectNode(dui::CTreeNodeUI* node, int select) {
  if (node == nullptr) return;
  // 0 only takes the highlight away; other values also load the preview.
  if (select == 0) {
    node->SetBkImage(QString());
    return;
  }
  node->SetBkImage(QStringLiteral("FileListSelectItemBK2.png"));
  if (dui::CButtonUI* button = node->GetItemButton()) button->SetTextPadding(RECT{20, 0, 0, 0});
  if (m_pPreview == nullptr || m_pImagePanel == nullptr) return;
  // The node's user data is its page's path. The picture is set before its width and height are
  // read for the placement below.
  m_pPreview->SetImageFile(node->GetUserData().toStdU16String());
  const RECT panel = m_pImagePanel->GetPos();
  const SIZE panel_size{panel.right - panel.left, panel.bottom - panel.top};
  // Only the panel's size goes in, not its position, so the resulting offsets count from the
  // panel's own corner.
  const RECT place = PagePreviewRect(SIZE{m_pPreview->GetImageWidth(), m_pPreview->GetImageHeight()}, panel_size);
  m_pPreview->SetFixedXY(SIZE{place.left, place.top});
  m_pPreview->SetFixedWidth(place.right - place.left);
  m_pPreview->SetFixedHeight(place.bottom - place.top);
  m_pImagePanel->NeedUpdate();
  m_pPreview->Invalidate();
}

void CPdfListWindow::OnClick(dui::CControlUI* sender) {
  const QString name = sender->GetName();
  if (name == u"closebtn") {
    // Result 2 leaves m_outputFiles unfilled; the caller may read it only after 1.
    Close(2);
  } else if (name == u"ScanCheckButton") {
    m_outputFiles.clear();
    // Walks the list by position, not by the original order: inputs A, B, C with C moved to the
    // top come out as C, A, B.
    for (std::size_t i = 0; i < m_inputFiles.size(); ++i) {
      const dui::CTreeNodeUI* node = m_pList != nullptr ? m_pList->GetNode(static_cast<int>(i)) : nullptr;
      // A list still being built keeps the given order rather than losing pages.
      if (node == nullptr) {
        m_outputFiles = m_inputFiles;
        break;
      }
      m_outputFiles.push_back(node->GetUserData().toStdU16String());
    }
    Close(1);
  } else {
    for (const MoveButton& row : kMoveButtons) {
      if (name == QStringView(row.name)) MoveNode(sender, row.move);
    }
  }
}

void CPdfListWindow::MoveNode(dui::CControlUI* button, PageMove move) {
  dui::CTreeNodeUI* node = node_of(button);
  if (node == nullptr || m_pList == nullptr) {
    g_logger.LogError("%s-line %d not found tree node", "PdfListWindow.cpp", __LINE__);
    return;
  }
  const int count = static_cast<int>(m_inputFiles.size());
  const int index = m_pList->GetItemIndex(node);
  const int target = PageMoveTarget(move, index, count);
  // The target is computed from the number of input files, but a list still being built may hold
  // fewer nodes. A target outside the present nodes leaves the order alone.
  if (target < 0 || target >= m_pList->GetCount()) return;
  m_pList->SetItemIndex(node, target);
  // The list items keep their places for selection and its notification.
  for (int i = 0; i < m_pList->GetCount(); ++i) {
    if (dui::IListItemUI* item = dui::ListItemOf(m_pList->GetItemAt(i))) item->SetIndex(i);
  }
  // The view scrolls along by one item so that the moved page stays under the pointer: at position
  // 240 with items of 120, up gives 120 and down 360.
  const int position = m_pList->GetScrollPos().cy;
  switch (move) {
    case PageMove::kTop: m_pList->SetScrollPos(SIZE{0, 0}); break;
    case PageMove::kUp: m_pList->SetScrollPos(SIZE{0, position - m_nItemHeight}); break;
    case PageMove::kDown: m_pList->SetScrollPos(SIZE{0, position + m_nItemHeight}); break;
    case PageMove::kBottom: m_pList->SetScrollPos(SIZE{0, m_pList->GetScrollRange().cy}); break;
  }
  if (move != PageMove::kUp) m_pList->RefreshVisibleThumbnails();
  // Selects by index, so it has to follow the renumbering above.
  m_pList->SelectItem(target, true);
}
