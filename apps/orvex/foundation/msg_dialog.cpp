// The message box window.
#include "msg_dialog.h"

#include "conctrl_ini.h"
#include "text_lookup.h"

#include <dui/basic_controls.h>
#include <dui/find_control.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {
// A box widens up to this for its longest line before its text wraps.
constexpr int kMaxWidth = 720;
}  // namespace

CMsgDialog::CMsgDialog(const QString& skinFile) : CPlainDialog(QStringLiteral("skin/Language_Other/"), skinFile) {}

QString CMsgDialog::GetWindowClassName() const { return QStringLiteral("MsgDialog"); }

void CMsgDialog::SetMessage(const QString& message) { m_message = message; }
void CMsgDialog::SetIconKind(int iconKind) { m_iconKind = iconKind; }
void CMsgDialog::SetShowCancel(int showCancel) { m_showCancel = showCancel; }
void CMsgDialog::SetShowOption(int showOption) { m_showOption = showOption; }
void CMsgDialog::SetOkText(const QString& text) { m_okText = text; }
void CMsgDialog::SetCancelText(const QString& text) { m_cancelText = text; }
void CMsgDialog::SetOptionText(const QString& text) { m_optionText = text; }
bool CMsgDialog::IsOptionChecked() const { return m_optionChecked; }

QString CMsgDialog::IconImage(int iconKind) {
  switch (iconKind) {
    case 1: return QStringLiteral("../icon_msg_que.png");
    case 2: return QStringLiteral("../icon_msg_ok.png");
    default: return QStringLiteral("../icon_msg_Info.png");
  }
}

LRESULT CMsgDialog::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  const LRESULT result = CPlainDialog::OnCreate(uMsg, wParam, lParam, bHandled);
  if (result != 0) return result;
  // The Ex skin keeps its own Cancel button.
  if (SkinFile() != u"MessageDialogEx.xml")
    if (dui::CControlUI* cancel = m_pm.FindControl(QStringLiteral("CannelButton")))
      cancel->SetVisible(m_showCancel != 0);
  if (dui::CControlUI* checkBox = m_pm.FindControl(QStringLiteral("PromptCheckBox")))
    checkBox->SetVisible(m_showOption != 0);
  FitToMessage();
  return 0;
}

// A long message (files with their reasons) widens the box, then makes it taller, up to the
// screen's work area, so that every line shows instead of being cut off at the skin's size.
void CMsgDialog::FitToMessage() {
  auto* content = dui::FindControlAs<dui::CLabelUI>(m_pm, u"MsgContent");
  dui::CControlUI* root = m_pm.GetRoot();
  const SIZE skin = m_pm.GetInitSize();
  if (!content || !root || skin.cx <= 0 || skin.cy <= 0) return;
  root->SetPos(RECT{0, 0, skin.cx, skin.cy}, false);
  const RECT box = content->GetPos();
  const RECT padding = content->GetTextPadding();
  const int textWidth = box.right - box.left - padding.left - padding.right;
  const int textHeight = box.bottom - box.top - padding.top - padding.bottom;
  if (textWidth <= 0) return;
  QScreen* screen = GetWidget() && GetWidget()->screen() ? GetWidget()->screen() : QGuiApplication::primaryScreen();
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, kMaxWidth, 1 << 16);
  const QString text = TranslateText(m_message);
  const QFontMetrics metrics(m_pm.GetFont(content->GetFont()));
  int longest = 0;
  for (const QString& line : text.split(u'\n')) longest = std::max(longest, metrics.horizontalAdvance(line));
  const int width = std::max<int>(skin.cx, std::min({skin.cx + longest - textWidth, kMaxWidth, work.width()}));
  const QRect wrapped = metrics.boundingRect(QRect(0, 0, textWidth + width - skin.cx, 1 << 20), Qt::TextWordWrap, text);
  const int height = std::max<int>(skin.cy, std::min(skin.cy + wrapped.height() - textHeight, work.height()));
  if (width != skin.cx || height != skin.cy) ResizeClient(width, height);
}

// The check box's state is kept however the window closes; a system close counts as the close button.
LRESULT CMsgDialog::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = false;
  if (uMsg != dui::WM_CLOSE) return 0;
  m_optionChecked = IsCheckBoxSelected();
  if (wParam == 0) {
    RememberNotAskingAgain();
    bHandled = true;
    return CWindowWnd::HandleMessage(uMsg, dui::IDCANCEL, lParam);
  }
  return 0;
}

void CMsgDialog::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT))
    InitControls();
  else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK) && msg.pSender)
    OnClick(msg.pSender->GetName());
}

// Texts set here are shown in the interface language, as the skin's own texts are.
void CMsgDialog::InitControls() {
  dui::CControlUI* icon = m_pm.FindControl(QStringLiteral("MsgIcon"));
  dui::CControlUI* content = m_pm.FindControl(QStringLiteral("MsgContent"));
  dui::CControlUI* checkBox = m_pm.FindControl(QStringLiteral("PromptCheckBox"));
  dui::CControlUI* ok = m_pm.FindControl(QStringLiteral("OkButton"));
  if (!m_optionText.isEmpty()) {
    if (checkBox) checkBox->SetText(TranslateText(m_optionText));
    if (ok) ok->SetText(TranslateText(QStringLiteral("确 定")));
    if (dui::CControlUI* again = m_pm.FindControl(QStringLiteral("SelAgain")))
      again->SetText(TranslateText(QStringLiteral("取 消")));
  }
  if (!m_okText.isEmpty() && ok) ok->SetText(TranslateText(m_okText));
  if (!m_cancelText.isEmpty())
    if (dui::CControlUI* cancel = m_pm.FindControl(QStringLiteral("CannelButton")))
      cancel->SetText(TranslateText(m_cancelText));
  if (icon) icon->SetBkImage(IconImage(m_iconKind));
  if (content) content->SetText(TranslateText(m_message));
  // Return and Space press OK, as in any message box.
  if (ok && ok->IsVisible()) ok->SetFocus();
}

bool CMsgDialog::IsCheckBoxSelected() const {
  auto* checkBox = dui::FindControlAs<dui::COptionUI>(m_pm, u"PromptCheckBox");
  return checkBox && checkBox->IsSelected();
}

// Only a box without a check-box text of its own asks about the batch cut prompt.
void CMsgDialog::RememberNotAskingAgain() {
  if (IsCheckBoxSelected() && m_optionText.isEmpty())
    g_conctrlIni.SetString(u"DuiMessageBoxPrompt", u"Batch_Cut_Prompt", u"FALSE");
}

void CMsgDialog::OnClick(const QString& name) {
  if (name == u"OkButton") {
    RememberNotAskingAgain();
    Close(dui::IDOK);
  } else if (name == u"closebtn" || name == u"CannelButton") {
    RememberNotAskingAgain();
    Close(dui::IDCANCEL);
  } else if (name == u"SelAgain") {
    Close(m_optionText.isEmpty() ? 6 : dui::IDCANCEL);
  }
}
