// The barcode window: its rows, the newest codes kept, and copying codes to the clipboard.
#include "barcode_wnd.h"

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/find_control.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

#include "flash_popup.h"
#include "program_messages.h"
#include "text_lookup.h"

namespace {
// Shows a short list of barcodes and copies one or several of them to the clipboard. The code list
// is the source of truth: each change rebuilds the rows from it, and window initialisation does
// the same for codes added before the window opened. A row carries its code in its controls, in
// the check box's name and the copy button's user data, and the click handlers read it back from
// there. The OK button follows the check marks.
constexpr UINT kClassStyleDoubleClicks = 0x0008;
constexpr UINT kRowTextAlignmentBits = dui::DT_CENTER | dui::DT_RIGHT | dui::DT_VCENTER | dui::DT_SINGLELINE;

dui::CCheckBoxUI* make_code_check_box(const QString& code) {
  auto* check = new dui::CCheckBoxUI;
  check->SetText(code);
  // CheckedCodes reads the code back from this name, so it must stay the unchanged code.
  check->SetName(code);
  check->SetToolTip(code);
  check->SetAttribute(QStringLiteral("endellipsis"), QStringLiteral("true"));
  check->SetFixedWidth(490);
  check->SetFixedHeight(CBarcodeWnd::kRowHeight);
  check->SetTextColor(0xFF808080);
  check->SetSelectedTextColor(0xFFFF973A);
  check->SetPadding(RECT{0, 0, 0, 0});
  // The 40 on the left keeps the text clear of the 16 by 16 box image drawn at the control's left
  // edge.
  check->SetTextPadding(RECT{40, -2, 0, 0});
  // Clears the centre and right bits so that the code starts at the left padding.
  check->SetTextStyle(check->GetTextStyle() & ~kRowTextAlignmentBits);
  const QString box = QStringLiteral("file='..\\check_normal.png' dest='0,0,16,16' ");
  for (const char* state : {"normalimage", "hotimage", "pushedimage", "disabledimage"}) {
    check->SetAttribute(QString::fromLatin1(state), box);
  }
  check->SetAttribute(QStringLiteral("selectedimage"), QStringLiteral("file='..\\check_down.png' dest='0,0,16,16'"));
  return check;
}

dui::CButtonUI* make_copy_button(const QString& code) {
  auto* button = new dui::CButtonUI;
  button->SetText(TranslateText(QStringLiteral("复制")));
  button->SetAttribute(QStringLiteral("align"), QStringLiteral("center"));
  button->SetAttribute(QStringLiteral("bordersize"), QStringLiteral("1"));
  button->SetAttribute(QStringLiteral("bordercolor"), QStringLiteral("#FF282e41"));
  button->SetAttribute(QStringLiteral("pushbordercolor"), QStringLiteral("#FFff973a"));
  button->SetAttribute(QStringLiteral("pushedtextcolor"), QStringLiteral("#FFff973a"));
  // All copy buttons share one name, by which Notify recognises them, so the code itself travels
  // as user data.
  button->SetUserData(code);
  button->SetName(QStringLiteral("btnCopySingle"));
  button->SetFixedWidth(80);
  button->SetFixedHeight(CBarcodeWnd::kRowHeight);
  return button;
}
}  // namespace

CBarcodeWnd::CBarcodeWnd()
    : CPlainDialog(QStringLiteral("skin/Language_Other/"), QStringLiteral("BarcodeWindow.xml")) {}

CBarcodeWnd::~CBarcodeWnd() = default;

QString CBarcodeWnd::GetWindowClassName() const { return QStringLiteral("UIBarcodeWnd"); }
UINT CBarcodeWnd::GetClassStyle() const { return kClassStyleDoubleClicks; }
void CBarcodeWnd::OnFinalMessage(HWND) {}

LRESULT CBarcodeWnd::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  const LRESULT result = CPlainDialog::OnCreate(uMsg, wParam, lParam, bHandled);
  // Runs after the base class because the widget must exist before its opacity can be set; a
  // failed creation is passed on untouched.
  if (result == 0 && m_nTranslucent == 0 && GetWidget()) GetWidget()->setWindowOpacity(1.0);
  return result;
}

LRESULT CBarcodeWnd::HandleDialogMessage(UINT uMsg, WPARAM, LPARAM, bool& bHandled) {
  if (uMsg == dui::WM_CLOSE && m_hNotifyWnd) dui::PostMessage(m_hNotifyWnd, kMsgCloseBarcodeWindow, 0, 0);
  // Left unhandled, so the normal processing, including the close itself, still goes on after the
  // notice is posted.
  bHandled = false;
  return 0;
}

// A code already listed is skipped and keeps its place; it does not become the newest. With A, B,
// C, D shown, adding D and E skips D, appends E and drops A, leaving B, C, D, E. Since the search
// runs over the growing list, repeats within one call are dropped too.
void CBarcodeWnd::AddBarcodes(std::vector<std::u16string> codes) {
  bool changed = false;
  for (std::u16string& code : codes) {
    if (std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end()) continue;
    m_codes.push_back(std::move(code));
    changed = true;
  }
  while (m_codes.size() > kMaxCodes) m_codes.pop_front();
  // Without a window there are no rows to rebuild; the codes wait in the list until window
  // initialisation.
  if (changed && GetHWND()) RebuildRows();
}

void CBarcodeWnd::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    RebuildRows();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_SELECTCHANGED)) {
    EnableOkButton();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK) && msg.pSender) {
    const QString name = msg.pSender->GetName();
    if (name == QLatin1String("OkButton")) {
      const QString text = CheckedCodes();
      // An empty selection is ignored, so the clipboard keeps what it held.
      if (!text.isEmpty()) CopyToClipboard(text);
    } else if (name == QLatin1String("btnCopySingle")) {
      CopyToClipboard(msg.pSender->GetUserData());
    } else if (name == QLatin1String("closebtn")) {
      Close(dui::IDCANCEL);
    }
  }
}

// Check marks are not carried over to the new rows, so the OK button is worked out again at the
// end.
void CBarcodeWnd::RebuildRows() {
  auto* list = dui::FindControlAs<dui::CContainerUI>(m_pm, u"verBarcodeList");
  if (!list) return;
  list->RemoveAll();
  for (const std::u16string& code : m_codes) AddBarcodeRow(code.c_str());
  EnableOkButton();
}

QString CBarcodeWnd::CheckedCodes() const {
  auto* list = dui::FindControlAs<dui::CContainerUI>(m_pm, u"verBarcodeList");
  QString text;
  for (int i = 0; list && i < list->GetCount(); ++i) {
    auto* row = dynamic_cast<dui::CContainerUI*>(list->GetItemAt(i));
    // Relies on AddBarcodeRow putting the check box first in its row; items of another shape are
    // passed over.
    auto* check = row ? dynamic_cast<dui::CCheckBoxUI*>(row->GetItemAt(0)) : nullptr;
    if (check && check->GetCheck()) text += check->GetName() + QStringLiteral("\r\n");
  }
  return text;
}

void CBarcodeWnd::EnableOkButton() {
  if (dui::CControlUI* ok = m_pm.FindControl(QStringLiteral("OkButton"))) ok->SetEnabled(!CheckedCodes().isEmpty());
}

void CBarcodeWnd::CopyToClipboard(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  clipboard->setText(text);
  ShowCopiedTip();
}

void CBarcodeWnd::ShowCopiedTip() {
  // Replacing the pointer destroys the tip of an earlier copy, so at most one is held at a time.
  m_copiedTip = std::make_unique<CFlashPopup>();
  m_copiedTip->SetContent(2, 23, QStringLiteral("../FlashTip.png"), TranslateText(QStringLiteral("已复制")));
  if (!m_copiedTip->Create(GetHWND(), QStringLiteral("Copying"), dui::UI_WNDSTYLE_DIALOG, 0)) return;
  m_copiedTip->CenterWindow();
  const RECT window = GetWindowRect();
  // Centres the 200 wide tip across this window: for left 100 and right 700, x is 100 + (600 -
  // 200) / 2 = 300.
  m_copiedTip->SetWindowPos(window.left + (window.right - window.left - 200) / 2,
                            window.top + (window.bottom - window.top - 24) / 2, 200, 72);
  m_copiedTip->ShowWindow(true, false);
}

void CBarcodeWnd::AddBarcodeRow(const char16_t* code) {
  auto* list = dui::FindControlAs<dui::CContainerUI>(m_pm, u"verBarcodeList");
  if (!list || !code) return;
  const QString text = QString::fromUtf16(code);
  auto* row = new dui::CHorizontalLayoutUI;
  row->SetFixedHeight(kRowHeight);
  row->SetPadding(RECT{0, kRowGap, 0, 0});
  // The check box must be added before the button, as CheckedCodes looks for it at index 0.
  row->Add(make_code_check_box(text));
  row->Add(make_copy_button(text));
  list->Add(row);
}
