// The popup option panel's window: skin, message handling, the option table and its result.
#include "skin_frame.h"

#include <dui/containers.h>
#include <dui/dialog_builder.h>

#include <QDir>

#include "controls/container_button.h"
#include "program_messages.h"

namespace {

constexpr UINT kClassStyleDoubleClicks = 0x0008;

struct OptionRow {
  const char16_t* clicked;
  const char16_t* stored;  // null: the control's own name
  int layout;              // 0 none, 1 colour modes, 2 display options
};

// Checked in this order; names compare without regard to case.
constexpr OptionRow kOptions[] = {
    {u"pic_color", u"pic_color", 1},
    {u"pic_gray", u"pic_gray", 1},
    {u"pic_throld", u"pic_throld", 1},
    {u"pic_seal", u"pic_seal", 1},
    {u"pic_auto", u"pic_auto", 1},
    {u"pic_Shading", u"pic_shading", 1},
    {u"pic_Unchanged", u"pic_unchanged", 1},
    {u"Display_lr", u"Display_lr", 2},
    {u"Display_ud", u"Display_ud", 2},
    {u"Display_121", u"Display_121", 2},
    {u"ExpOption_Auto", u"ExpOption_Auto", 0},
    {u"ExpOption_Low", u"ExpOption_Low", 0},
    {u"ExpOption_High", u"ExpOption_High", 0},
    {u"4to3", nullptr, 0},
    {u"16to9", nullptr, 0},
};

}  // namespace

CSkinFrame::CSkinFrame(HWND parent, dui::CControlUI* owner, const char16_t* skinFile, int placement, int kind)
    : m_hParent(parent), m_pOwner(owner), m_skinFile(skinFile), m_nPlacement(placement), m_nKind(kind) {
  // Owned by the window it serves: an X11 window manager keeps a full-screen window above any
  // other, topmost or not, but not above what it owns.
  Create(parent, QString(), dui::WS_POPUP | dui::WS_VISIBLE,
         dui::WS_EX_NOACTIVATE | dui::WS_EX_TOOLWINDOW | dui::WS_EX_TOPMOST);
  ShowWindow(true, true);
}

CSkinFrame::~CSkinFrame() = default;

QString CSkinFrame::GetWindowClassName() const { return QStringLiteral("UISkinFrame"); }
UINT CSkinFrame::GetClassStyle() const { return kClassStyleDoubleClicks; }

dui::CControlUI* CSkinFrame::CreateControl(const QString& className) {
  if (className.compare(QLatin1String(kContainerButtonTag), Qt::CaseInsensitive) == 0) return new CContainerButton;
  return nullptr;
}

LRESULT CSkinFrame::OnCreate() {
  m_pm.Init(GetHWND());
  m_pm.SetResourcePath(dui::CPaintManagerUI::GetInstancePath() + QStringLiteral("skin/Language_Other/"));
  dui::CDialogBuilder builder;
  // A skin that cannot be built leaves the panel empty; it closes like any other.
  if (dui::CControlUI* root = builder.Create(QString::fromUtf16(m_skinFile), this, &m_pm)) m_pm.AttachDialog(root);
  m_pm.AddNotifier(this);
  const SIZE size = m_pm.GetInitSize();
  if (size.cx > 0 && size.cy > 0) ResizeClient(size.cx, size.cy);
  PlaceAtOwner();
  WatchFocusLoss();
  return 0;
}

LRESULT CSkinFrame::OnKillFocus() {
  if (m_nKind != kAspect) Close(0);
  return 0;
}

LRESULT CSkinFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  bool handled = true;
  LRESULT result = 0;
  switch (uMsg) {
    case dui::WM_CREATE: result = OnCreate(); break;
    case dui::WM_KILLFOCUS: result = OnKillFocus(); break;
    case dui::WM_NCCALCSIZE:
    case dui::WM_NCPAINT: result = 0; break;
    case dui::WM_NCACTIVATE: result = wParam == 0 ? 1 : 0; break;
    case dui::WM_TIMER:
      if (wParam == kCloseTimer) Close(1);
      handled = false;
      break;
    default: handled = false; break;
  }
  if (handled) return result;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CSkinFrame::OnOptionClick(dui::CControlUI* clicked) {
  if (!clicked) return;
  const QString name = clicked->GetName();
  for (const OptionRow& row : kOptions) {
    if (name.compare(QString::fromUtf16(row.clicked), Qt::CaseInsensitive) != 0) continue;
    dui::CControlUI* layout = row.layout == 1   ? m_pColorModeLayout
                              : row.layout == 2 ? m_pDisplayOptionsLayout
                                                : nullptr;
    if (layout) layout->SetVisible(false);
    m_chosenOption = row.stored ? std::u16string(row.stored) : name.toStdU16String();
    Close(0);
    return;
  }
}

// The result goes out after the click handling has returned: 1391 to 1393 are sent (the option
// text lives only during the call), 1414 posted with values only.
void CSkinFrame::ReportResult() {
  const LPARAM option = reinterpret_cast<LPARAM>(m_chosenOption.c_str());
  switch (m_nKind) {
    case kColourModes:
      if (!m_chosenOption.empty()) dui::SendMessage(m_hParent, kMsgColourModeChosen, 0, option);
      break;
    case kDisplayOptions:
      if (!m_chosenOption.empty()) dui::SendMessage(m_hParent, kMsgDisplayOptionChosen, 0, option);
      break;
    case kExposure:
      if (!m_chosenOption.empty()) dui::SendMessage(m_hParent, kMsgExposureChosen, 0, option);
      break;
    case kAspect:
    case kAspectWithResolution:
      if (m_chosenOption.empty()) {
        dui::PostMessage(m_hParent, kMsgAspectChosen, 0, 0);
      } else if (m_chosenOption == u"4to3") {
        dui::PostMessage(m_hParent, kMsgAspectChosen, 1, 0);
      } else if (m_chosenOption == u"16to9") {
        dui::PostMessage(m_hParent, kMsgAspectChosen, 2, 0);
      }
      break;
    default: break;
  }
}

void CSkinFrame::OnFinalMessage(HWND) {
  ReportResult();
  delete this;
}
