// The barcode window's class, its construction and its rows.
#include "barcode_wnd.h"

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/find_control.h>

#include <QWidget>

#include "text_lookup.h"

namespace {
constexpr UINT kClassStyleDoubleClicks = 0x0008;
constexpr UINT kRowTextAlignmentBits = dui::DT_CENTER | dui::DT_RIGHT | dui::DT_VCENTER | dui::DT_SINGLELINE;

dui::CCheckBoxUI* make_code_check_box(const QString& code) {
  auto* check = new dui::CCheckBoxUI;
  check->SetText(code);
  check->SetName(code);
  check->SetToolTip(code);
  check->SetAttribute(QStringLiteral("endellipsis"), QStringLiteral("true"));
  check->SetFixedWidth(490);
  check->SetFixedHeight(CBarcodeWnd::kRowHeight);
  check->SetTextColor(0xFF808080);
  check->SetSelectedTextColor(0xFFFF973A);
  check->SetPadding(RECT{0, 0, 0, 0});
  check->SetTextPadding(RECT{40, -2, 0, 0});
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
  if (result == 0 && m_nTranslucent == 0 && GetWidget()) GetWidget()->setWindowOpacity(1.0);
  return result;
}

void CBarcodeWnd::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    for (const std::u16string& code : m_codes) AddBarcodeRow(code.c_str());
  }
}

void CBarcodeWnd::AddBarcodeRow(const char16_t* code) {
  auto* list = dui::FindControlAs<dui::CContainerUI>(m_pm, u"verBarcodeList");
  if (!list || !code) return;
  const QString text = QString::fromUtf16(code);
  auto* row = new dui::CHorizontalLayoutUI;
  row->SetFixedHeight(kRowHeight);
  row->SetPadding(RECT{0, kRowGap, 0, 0});
  row->Add(make_code_check_box(text));
  row->Add(make_copy_button(text));
  list->Add(row);
}
