// The live-video window's drawing tools: tool buttons, pen, swatches, colour dialogs, the mouse with its
// curve sampler, the text tool and its font list.
#include "video_preview_control.h"
#include "video_window.h"

#include "foundation/fonts_enumerator.h"
#include "foundation/program_globals.h"
#include "foundation/text_lookup.h"

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/edit.h>
#include <dui/find_control.h>
#include <dui/list.h>
#include <dui/runtime.h>

#include <QColorDialog>
#include <QCursor>
#include <QFont>
#include <QWidget>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Turns clicks, selection changes and mouse messages of the video window into calls on the video
// control. The handlers share m_pen: each changes its own field, and SendPen then hands over the
// whole pen. Presses and releases go straight to the control, while the moves of a curve come from
// a timer that reads the pointer. Text takes another path: a click opens a temporary edit box,
// whose content is handed over when it loses the focus, and the box is removed by a posted message
// afterwards.
struct ToolRow {
  const char16_t* name;
  int shape;
};

// The shape tools; a click chooses the shape with the current line type.
constexpr ToolRow kShapeTools[] = {
    {u"video_curve", kShapeCurve}, {u"video_slash", kShapeLine},        {u"video_rectangle", kShapeRectangle},
    {u"video_oval", kShapeOval},   {u"video_triangle", kShapeTriangle},
};

constexpr const char16_t* kSwatchGroup = u"group_Selected_Color";
// Text edits live in fonts of their own, after the skin's.
constexpr int kFirstEditFont = 100;

// Controls are told apart by name; a message without a sender matches nothing.
bool From(const dui::TNotifyUI& msg, const char16_t* name) {
  return msg.pSender && msg.pSender->GetName() == QStringView(name);
}

dui::COptionUI* Option(dui::CPaintManagerUI& pm, const char16_t* name) {
  return dui::FindControlAs<dui::COptionUI>(pm, name);
}

bool IsSelected(dui::CPaintManagerUI& pm, const char16_t* name) {
  dui::COptionUI* option = Option(pm, name);
  return option && option->IsSelected();
}

// Code 1 is the freehand curve; 2 and 3 are what PenStyleOf makes of it with line types 5 and 6 (1
// + 5 - 4 = 2). For these shapes the sampler supplies the moves.
bool IsCurve(int shape) { return shape >= 1 && shape <= 3; }

}  // namespace

// The control gets all four values at once, so a handler must update m_pen before it calls this.
void CVideoDisplayWindow::SendPen() {
  if (m_videoControl) m_videoControl->SetPen(m_pen.shape, m_pen.lineType, m_pen.colour, m_pen.thickness);
}

// Puts the pen back to the move tool and the first line type, and sends it last, so that the
// control starts with the same values as the window.
void CVideoDisplayWindow::ApplyDrawDefaults() {
  m_lineWidthSlider = dui::FindControlAs<dui::CSliderUI>(m_pm, u"Line_width_slider");
  assert(m_lineWidthSlider);
  if (m_lineWidthSlider) {
    m_lineWidthSlider->SetMinValue(1);
    m_lineWidthSlider->SetMaxValue(100);
    m_lineWidthSlider->SetValue(m_pen.thickness);
  }
  m_pen.shape = kShapeMove;
  m_pen.lineType = kFirstLineType;
  if (dui::CControlUI* combo = m_pm.FindControl(QStringLiteral("Video_DrawLineType")))
    combo->SetAttribute(QStringLiteral("normalimage"), LineTypeImage(m_pen.lineType));
  SendPen();
}

// Tries the shape tools first, then the table of handlers, and stops at the first name that
// matches. False tells the caller that the click belongs to no drawing button here.
bool CVideoDisplayWindow::NotifyDrawClick(dui::TNotifyUI& msg) {
  for (const ToolRow& row : kShapeTools) {
    if (!From(msg, row.name)) continue;
    OnToolClick(row.shape);
    return true;
  }
  struct DrawClick {
    const char16_t* name;
    void (CVideoDisplayWindow::*handler)(dui::TNotifyUI&);
  };
  static constexpr DrawClick kClicks[] = {
      {u"Normal_Btn", &CVideoDisplayWindow::OnNormalClick}, {u"LaserPointer_Btn", &CVideoDisplayWindow::OnLaserClick},
      {u"BackOff_Btn", &CVideoDisplayWindow::OnRevoke},     {u"Clear_Btn", &CVideoDisplayWindow::OnClear},
      {u"Enlarge_Btn", &CVideoDisplayWindow::OnEnlarge},    {u"Narrow_Btn", &CVideoDisplayWindow::OnNarrow},
      {u"ColorUser", &CVideoDisplayWindow::OnUserColour},
  };
  for (const DrawClick& row : kClicks) {
    if (!From(msg, row.name)) continue;
    (this->*row.handler)(msg);
    return true;
  }
  return false;
}

void CVideoDisplayWindow::OnToolClick(int shape) {
  m_pen.shape = shape;
  SendPen();
}

void CVideoDisplayWindow::OnNormalClick(dui::TNotifyUI&) {
  m_pen.shape = kShapeMove;
  SendPen();
  // The laser is a switch apart from the pen shape, so its state is read again from its button.
  if (m_videoControl) m_videoControl->SetLaser(IsSelected(m_pm, u"LaserPointer_Btn"));
}

void CVideoDisplayWindow::OnLaserClick(dui::TNotifyUI& msg) {
  auto* laser = dynamic_cast<dui::COptionUI*>(msg.pSender);
  if (m_videoControl && laser) m_videoControl->SetLaser(laser->IsSelected());
}

void CVideoDisplayWindow::OnRevoke(dui::TNotifyUI&) {
  if (m_videoControl) m_videoControl->Revoke();
}

void CVideoDisplayWindow::OnClear(dui::TNotifyUI&) {
  if (m_videoControl) m_videoControl->Clear();
  // Posted rather than called, so the window deals with draw state 0 after this click has been
  // handled.
  PostMessage(kDrawState, 0, 0);
}

void CVideoDisplayWindow::OnEnlarge(dui::TNotifyUI&) {
  if (m_videoControl) m_videoControl->Scale(1);
}

void CVideoDisplayWindow::OnNarrow(dui::TNotifyUI&) {
  if (m_videoControl) m_videoControl->Scale(-1);
}

// Recolours the selected swatch and takes the new colour for the pen. With no swatch selected, or
// with the dialog cancelled, the pen and the swatches stay as they are.
void CVideoDisplayWindow::OnUserColour(dui::TNotifyUI&) {
  dui::COptionUI* swatch = nullptr;
  if (std::vector<dui::CControlUI*>* group = m_pm.GetOptionGroup(QString::fromUtf16(kSwatchGroup)))
    for (dui::CControlUI* control : *group)
      if (auto* option = dynamic_cast<dui::COptionUI*>(control); option && option->IsSelected()) swatch = option;
  if (!swatch) return;
  const DWORD argb = swatch->GetBkColor();
  const QColor chosen = QColorDialog::getColor(QColor::fromRgb(argb & 0xFFFFFF), GetWidget());
  if (!chosen.isValid()) return;
  // The dialog's alpha is replaced by full alpha, since the swatch stores ARGB.
  const DWORD colour = 0xFF000000u | (chosen.rgb() & 0xFFFFFF);
  // The pen wants red in the low byte: the swatch value 0xFFFF0000, pure red, becomes 0x0000FF.
  m_pen.colour = PenColourOfSwatch(colour);
  SendPen();
  // The normal, selected and hot backgrounds are set together; otherwise the old colour would come
  // back when the swatch changes state.
  swatch->SetBkColor(colour);
  swatch->SetSelectedBkColor(colour);
  swatch->SetAttribute(QStringLiteral("hotbkcolor"), QString::asprintf("#%08X", colour));
  swatch->Invalidate();
}

// Picks a pen colour without touching the swatches. The colour is kept twice in m_pen, as a number
// for the control and as text that also serves as the button's background attribute.
void CVideoDisplayWindow::OnPenColourDropdown() {
  const QColor chosen = QColorDialog::getColor(QColor(255, 0, 0), GetWidget());
  if (!chosen.isValid()) return;
  m_pen.colour = PenColourOfSwatch(0xFF000000u | (chosen.rgb() & 0xFFFFFF));
  SendPen();
  const std::u16string text = ColourTextOfPen(m_pen.colour).toStdU16String();
  std::fill(std::begin(m_pen.colourText), std::end(m_pen.colourText), u'\0');
  // The buffer has 256 units and was just filled with zeros, so copying at most 255 leaves a
  // terminator. Red gives the ten characters 0xFFff0000.
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 255), m_pen.colourText);
  if (dui::CControlUI* button = m_pm.FindControl(QStringLiteral("Video_DrawColor_Btn")))
    button->SetAttribute(QStringLiteral("bkcolor"), QString::fromStdU16String(text));
}

// Item 1, for example, gives line type 5 and the picture rows 40 to 60. With resendPen false the
// new type waits in m_pen until the next SendPen.
void CVideoDisplayWindow::OnLineTypeChosen(bool resendPen) {
  auto* combo = dui::FindControlAs<dui::CComboUI>(m_pm, u"Video_DrawLineType");
  if (!combo) return;
  m_pen.lineType = LineTypeOfItem(combo->GetCurSel());
  combo->SetAttribute(QStringLiteral("normalimage"), LineTypeImage(m_pen.lineType));
  if (resendPen) SendPen();
}

void CVideoDisplayWindow::OnLineWidthChanged() {
  if (!m_lineWidthSlider) return;
  // The division drops the remainder: slider value 50 gives 11, and values 1 to 4 give 1.
  m_pen.thickness = ThicknessOfSlider(m_lineWidthSlider->GetValue());
  SendPen();
}

void CVideoDisplayWindow::OnFontSizeChanged() {
  if (m_fontSizeSlider) m_fontSizeSlider->SetToolTip(QString::number(m_fontSizeSlider->GetValue()));
}

// Handles a selection change in steps whose order matters: the laser first, then the option that
// sent the message, then the text tool, and last the swatches. A later step may replace the shape
// that an earlier one sent.
void CVideoDisplayWindow::OnDrawSelectChanged(dui::TNotifyUI& msg) {
  const bool laser = IsSelected(m_pm, u"LaserPointer_Btn");
  if (m_videoControl) m_videoControl->SetLaser(laser);
  if (laser) {
    m_pen.shape = kShapeLaser;
    SendPen();
  }
  auto* sender = dynamic_cast<dui::COptionUI*>(msg.pSender);
  if (From(msg, u"Normal_Btn") && sender && sender->IsSelected()) {
    m_pen.shape = kShapeMove;
    SendPen();
    if (m_videoControl) m_videoControl->SetLaser(IsSelected(m_pm, u"LaserPointer_Btn"));
  } else if (From(msg, u"TempSign") && sender) {
    if (m_videoControl) m_videoControl->SetDrawMode(sender->IsSelected());
  } else if (From(msg, u"optEraser") && sender && sender->IsSelected()) {
    m_pen.shape = kShapeEraser;
    SendPen();
  }
  // The text tool's button is read whichever option changed, so this also disables the font
  // controls once another tool is chosen. While text is selected, its shape replaces the one set
  // above.
  OnTextToolSelected(IsSelected(m_pm, u"optText"));
  if (sender && sender->GetGroup() == QStringView(kSwatchGroup)) OnSwatchSelected(sender);
}

// The font controls follow the selection in both directions, but the pen changes just on
// selection; deselecting leaves the shape to the tool that takes over.
void CVideoDisplayWindow::OnTextToolSelected(bool selected) {
  if (m_fontCombo) m_fontCombo->SetEnabled(selected);
  if (m_fontSizeSlider) m_fontSizeSlider->SetEnabled(selected);
  if (!selected) return;
  SelectDefaultFont();
  m_pen.shape = kShapeText;
  SendPen();
}

void CVideoDisplayWindow::OnSwatchSelected(dui::CControlUI* sender) {
  auto* swatch = dynamic_cast<dui::COptionUI*>(sender);
  if (!swatch) return;
  if (swatch->IsSelected()) {
    m_pen.colour = PenColourOfSwatch(swatch->GetBkColor());
    SendPen();
    // The selected swatch grows while its top padding shrinks, so the centres stay on one line: 10
    // + 24 / 2 = 22 here, and 12 + 20 / 2 = 22 for the others below.
    swatch->SetFixedWidth(20);
    swatch->SetFixedHeight(24);
    RECT padding = swatch->GetPadding();
    padding.top = 10;
    swatch->SetPadding(padding);
  }
  std::vector<dui::CControlUI*>* group = m_pm.GetOptionGroup(QString::fromUtf16(kSwatchGroup));
  if (!group) return;
  for (dui::CControlUI* other : *group) {
    if (other == sender) continue;
    other->SetFixedWidth(16);
    other->SetFixedHeight(20);
    RECT padding = sender->GetPadding();
    padding.top = 12;
    other->SetPadding(padding);
  }
}

// Offers the default font first, then the installed TrueType faces, each name once. The default is
// added without the filter, so the list has at least one entry.
void CVideoDisplayWindow::FillFontList() {
  const QFont& defaultFont = m_pm.GetDefaultFont();
  std::vector<QString> registered{defaultFont.family()};
  for (int index = 0; index < g_fontsEnumerator.GetFontCount(); ++index) {
    const CWizFontsEnumerator::FONT_ENTRY& entry = g_fontsEnumerator.GetFont(index);
    const QString name = QString::fromStdU16String(entry.faceName);
    // Faces with an @ are the variants for vertical writing, of no use for a horizontal text.
    if (name.contains(u'@') || !(entry.fontType & CWizFontsEnumerator::TRUETYPE_FONTTYPE)) continue;
    if (std::find(registered.begin(), registered.end(), name) != registered.end()) continue;
    registered.push_back(name);
  }
  if (!m_fontCombo) return;
  for (const QString& name : registered) {
    auto* item = new dui::CListLabelElementUI();
    item->SetText(name);
    m_fontCombo->Add(item);
  }
  if (m_fontSizeSlider) {
    m_fontSizeSlider->SetValue(defaultFont.pixelSize());
    m_fontSizeSlider->SetToolTip(QString::number(defaultFont.pixelSize()));
  }
}

// Looks the face up by its text in the combo. When no entry matches, the combo keeps its
// selection, while the size still goes back to the default.
void CVideoDisplayWindow::SelectDefaultFont() {
  if (!m_fontCombo) return;
  const QString wanted = g_strLanguageCode == u"rus" ? QStringLiteral("Arial") : m_pm.GetDefaultFont().family();
  for (int index = 0; index < m_fontCombo->GetCount(); ++index) {
    if (m_fontCombo->GetItemAt(index)->GetText() != wanted) continue;
    m_fontCombo->SelectItem(index, false, false);
    break;
  }
  if (m_fontSizeSlider) {
    m_fontSizeSlider->SetValue(m_pm.GetDefaultFont().pixelSize());
    m_fontSizeSlider->SetToolTip(QString::number(m_pm.GetDefaultFont().pixelSize()));
  }
}

bool CVideoDisplayWindow::IsInsideVideo(POINT point) const {
  if (!m_videoControl) return false;
  const RECT rc = m_videoControl->GetPos();
  // The right and bottom edges are outside: with left 10 and right 110, x = 109 is inside and x =
  // 110 is not.
  return point.x >= rc.left && point.x < rc.right && point.y >= rc.top && point.y < rc.bottom;
}

LRESULT CVideoDisplayWindow::OnLButtonDown(UINT, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  const POINT point{dui::GET_X_LPARAM(lParam), dui::GET_Y_LPARAM(lParam)};
  bHandled = false;
  // A closed preview takes no strokes; the message then goes on unhandled, as bHandled is still
  // false.
  if (!m_videoControl || !IsInsideVideo(point) || m_videoControl->GetStatus() <= CPreviewVideoControl::kClosed)
    return 0;
  // The text tool opens its edit box and sends no press to the control. The message stays
  // unhandled.
  if (m_pen.shape == kShapeText) {
    BeginTextEdit(point.x, point.y);
    return 0;
  }
  m_lastSample = point;
  if (IsCurve(m_pen.shape)) StartCurveSampler(point);
  m_videoControl->OnLButtonDown(static_cast<UINT>(wParam), point.x, point.y);
  bHandled = true;
  return 0;
}

LRESULT CVideoDisplayWindow::OnMouseMove(UINT, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  const POINT point{dui::GET_X_LPARAM(lParam), dui::GET_Y_LPARAM(lParam)};
  bHandled = false;
  // Both the button's state now and the flag stored in the message must say pressed, so a move
  // queued before the release is not drawn after it.
  if (!m_videoControl || !IsInsideVideo(point) || !dui::IsKeyDown(dui::VK_LBUTTON) ||
      m_videoControl->GetStatus() <= CPreviewVideoControl::kClosed || !(wParam & dui::MK_LBUTTON))
    return 0;
  // Curve moves are swallowed here, because CurveSampleProc forwards them; passing them on as well
  // would feed the stroke twice.
  if (!IsCurve(m_pen.shape)) m_videoControl->OnMouseMove(static_cast<UINT>(wParam), point.x, point.y);
  bHandled = true;
  return 0;
}

LRESULT CVideoDisplayWindow::OnLButtonUp(UINT, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = false;
  if (!m_videoControl) return 0;
  // The sampler stops before the release is forwarded, so no curve point can follow the end of the
  // stroke.
  StopCurveSampler();
  // The position is not tested against the video: a stroke that began inside must also end when
  // the button is released outside.
  if (m_videoControl->GetStatus() > CPreviewVideoControl::kClosed)
    m_videoControl->OnLButtonUp(static_cast<UINT>(wParam), dui::GET_X_LPARAM(lParam), dui::GET_Y_LPARAM(lParam));
  return 0;
}

LRESULT CVideoDisplayWindow::OnMouseWheel(UINT, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = false;
  if (!m_videoControl || m_videoControl->GetStatus() <= CPreviewVideoControl::kClosed || !GetWidget()) return 0;
  // Wheel messages carry screen coordinates, unlike the button messages, so the point is mapped to
  // the window before the test.
  const QPoint client = GetWidget()->mapFromGlobal(QPoint(dui::GET_X_LPARAM(lParam), dui::GET_Y_LPARAM(lParam)));
  if (!IsInsideVideo(POINT{client.x(), client.y()})) return 0;
  m_videoControl->Scale(dui::GET_WHEEL_DELTA_WPARAM(wParam));
  bHandled = true;
  return 1;
}

// A window timer on the UI thread, where the cursor and the button state can be read; the first tick
// comes at once. At most one runs, and it goes with the window.
void CVideoDisplayWindow::StartCurveSampler(POINT start) {
  // A press whose release did not arrive may have left a timer running; it must not sample beside
  // the new one.
  StopCurveSampler();
  m_lastSample = start;
  m_curveSampler = std::make_unique<QTimer>();
  m_curveSampler->setInterval(static_cast<int>(kCurveSampleMs));
  QObject::connect(m_curveSampler.get(), &QTimer::timeout, [this] { CurveSampleProc(); });
  m_curveSampler->start();
  // QTimer waits one interval before its first timeout, so the first sample is taken by hand.
  CurveSampleProc();
}

// Destroys the timer, so it must not be called from CurveSampleProc, which runs inside that
// timer's own signal.
void CVideoDisplayWindow::StopCurveSampler() { m_curveSampler.reset(); }

QPoint CVideoDisplayWindow::PointerPosition() const { return QCursor::pos(); }

void CVideoDisplayWindow::CurveSampleProc() {
  // A released button just skips the tick; the timer itself ends in StopCurveSampler.
  if (!dui::IsKeyDown(dui::VK_LBUTTON) || !GetWidget()) return;
  const QPoint client = GetWidget()->mapFromGlobal(PointerPosition());
  const POINT point{client.x(), client.y()};
  // A step of (2, 0) is exactly 2 pixels and is dropped, while (2, 1), about 2.24, is sent.
  if (IsCurveStep(m_lastSample, point) && m_videoControl && m_videoControl->GetStatus() > CPreviewVideoControl::kClosed)
    m_videoControl->OnMouseMove(dui::MK_LBUTTON, point.x, point.y);
  // Stored even when nothing was sent, so the distance is measured from tick to tick and not from
  // the last point drawn.
  m_lastSample = point;
}

// Places an empty edit box at the clicked point, in the chosen face and size and in the pen's
// colour.
void CVideoDisplayWindow::BeginTextEdit(int x, int y) {
  if (!m_videoShowContainer) return;
  const QString face = m_fontCombo ? m_fontCombo->GetText() : QString();
  const int size = m_fontSizeSlider ? m_fontSizeSlider->GetValue() : m_pm.GetDefaultFont().pixelSize();
  const auto known = std::find(m_editFonts.begin(), m_editFonts.end(), std::make_pair(face, size));
  // The id is 100 plus the pair's place in m_editFonts. For a new pair, known is the end, which is
  // the place it is about to take: with two fonts stored it gets 102. The id must be worked out
  // before emplace_back, which may invalidate the iterator.
  const int fontId = kFirstEditFont + static_cast<int>(known - m_editFonts.begin());
  if (known == m_editFonts.end()) {
    m_editFonts.emplace_back(face, size);
    m_pm.AddFont(fontId, face, size, false, false, false, false);
  }
  auto* edit = new dui::CEditUI();
  m_videoShowContainer->Add(edit);
  edit->SetName(QStringLiteral("edtDrawText"));
  edit->SetFont(fontId);
  edit->SetFloat(true);
  edit->SetTextColor(SwatchColourOfPen(m_pen.colour));
  const RECT container = m_videoShowContainer->GetPos();
  // The click is in window coordinates but the box is placed within its container: x = 300 with
  // the container's left at 100 gives 200.
  edit->SetFixedXY(SIZE{x - container.left, y - container.top});
  // Room for about one character, as the box is still empty; OnDrawTextChanged widens it while
  // typing.
  edit->SetFixedWidth(size + 15);
  edit->SetFixedHeight(size + 15);
  edit->SetBkColor(0);
  edit->SetFocus();
}

void CVideoDisplayWindow::OnDrawTextChanged(dui::CControlUI* control) {
  auto* edit = dynamic_cast<dui::CEditUI*>(control);
  if (!edit) return;
  const QFont& font = m_pm.GetFont(edit->GetFont());
  const int width = GetTextWidth(nullptr, edit->GetText(), font.family(), font.pixelSize(), false, false, false);
  // One character's size and a margin are kept beyond the text, so the next letter fits before the
  // box grows: a text 60 wide at size 20 gives 95.
  edit->SetFixedWidth(width + font.pixelSize() + 15);
}

// Hands the typed text to the video control with the font of its edit box. An empty box sends
// nothing, but it is hidden and removed all the same.
void CVideoDisplayWindow::OnDrawTextKillFocus(dui::CControlUI* control) {
  auto* edit = dynamic_cast<dui::CEditUI*>(control);
  if (!edit || !m_videoShowContainer) return;
  const QString text = edit->GetText();
  if (!text.isEmpty() && m_videoControl) {
    const QFont& font = m_pm.GetFont(edit->GetFont());
    LOGFONTW logFont;
    std::memset(&logFont, 0, sizeof(logFont));
    // In a LOGFONT a negative height means the height of the characters, not of the whole cell,
    // which matches a pixel size.
    logFont.lfHeight = -font.pixelSize();
    logFont.lfWeight = font.bold() ? 700 : 400;
    logFont.lfItalic = font.italic() ? 1 : 0;
    logFont.lfUnderline = font.underline() ? 1 : 0;
    const std::u16string face = font.family().toStdU16String();
    // The face name field holds 32 units; the last one stays zero from the memset and ends the
    // string.
    std::copy_n(face.begin(), std::min<std::size_t>(face.size(), 31), logFont.lfFaceName);
    const RECT rc = edit->GetPos();
    m_videoControl->SetDrawParams(text.toStdU16String(), logFont, rc.left, rc.top);
  }
  // The edit is still the sender of this notification: it goes once the notification is over.
  edit->SetVisible(false);
  PostMessage(kRemoveTextEdit, 0, reinterpret_cast<LPARAM>(edit));
}

// The pointer is compared and not dereferenced, so a control that has already left the container
// is simply not found.
void CVideoDisplayWindow::RemoveTextEdit(dui::CControlUI* edit) {
  if (!m_videoShowContainer) return;
  for (int index = 0; index < m_videoShowContainer->GetCount(); ++index) {
    if (m_videoShowContainer->GetItemAt(index) != edit) continue;
    m_videoShowContainer->RemoveAt(index);
    return;
  }
}
