// The main window's focus, list, option and slider notifications.
#include "main_window.h"

#include <dui/runtime.h>
#include <dui/treeview.h>
#include <page_list.h>

#include <QRegularExpression>

#include <algorithm>

#include "imageviews/image_control_ex.h"
#include "main_window_layout.h"
#include "program_messages.h"

namespace layout = main_window_layout;

// Routes the main window's notifications by type and then by sender name to handlers for the
// rotation field, page list, tool options and sliders. A selection change passes through two
// handlers in turn, the first for tools, display modes and buttons, the second for curve mode and
// the page count. Changes the page selection makes itself are skipped through
// IsProgrammaticChange, so the counters follow the user's own actions. Typed angles are validated
// first, and a rejected text is replaced by the one the field held when it got the focus.
std::optional<int> TypedRotationAngle(const QString& text) {
  static const QRegularExpression kForeign(QStringLiteral("[^0-9-]"));
  static const QRegularExpression kNegative(QStringLiteral("^[0-9-][0-9]+$"));
  static const QRegularExpression kPositive(QStringLiteral("^[0-9]+$"));
  if (text.contains(kForeign)) return std::nullopt;
  // The first test lets a minus through anywhere, so the form decides its place: "-90" passes,
  // while "9-0", a lone "-" and empty text fail.
  const QRegularExpression& form = text.startsWith(u'-') ? kNegative : kPositive;
  if (!form.match(text).hasMatch()) return std::nullopt;
  bool number = false;
  const int value = text.toInt(&number);
  // A string of digits too long for an int passes the patterns, but toInt then reports failure.
  // The limit itself is still accepted on both sides.
  if (!number || value > kMaxTypedRotation || value < -kMaxTypedRotation) return std::nullopt;
  return value;
}

void MainWindow::OnNotification(dui::TNotifyUI& msg) {
  const QString& type = msg.sType;
  // A notification without a sender gets an empty name. The branches that read msg.pSender first
  // match a non-empty name, so the pointer is set there.
  const QString name = msg.pSender ? msg.pSender->GetName() : QString();
  if (type == u"setfocus") {
    if (name == u"edt_RotateUser") m_lastRotationText = msg.pSender->GetText();
  } else if (type == u"killfocus") {
    if (name == u"edt_RotateUser") OnRotationTyped();
  } else if (type == u"itemdbclick") {
    OnListItemDoubleClick();
  } else if (type == u"itemselect") {
    if (name == u"pic_list") OnListItemSelect();
  } else if (type == u"itemexpand") {
    OnPageTicked(msg.pSender);
  } else if (type == u"selectchanged") {
    OnFirstSelectChanged(name);
  } else if (type == u"valuechanged") {
    OnValueChanged(name);
  }
  // Deliberately a second chain: a selection change already handled above comes here as well. For
  // pic_list the buttons are updated first and the count after them.
  if (type == u"selectchanged") {
    OnSecondSelectChanged(name);
  } else if (type == u"item_setpos" && name == u"imgpanel") {
    LayoutTelescopicMenu();
  }
}

void MainWindow::OnRotationTyped() {
  dui::CControlUI* field = Find(u"edt_RotateUser");
  if (!field) return;
  const std::optional<int> angle = TypedRotationAngle(field->GetText());
  if (!angle) {
    // Puts back the text saved on "setfocus", so the field does not keep a value that was never
    // applied.
    field->SetText(m_lastRotationText);
    return;
  }
  RotateByAngle(*angle, false);
}

void MainWindow::OnListItemDoubleClick() {
  const int current = m_pFileList ? m_pFileList->GetCurSel() : -1;
  if (current < 0) return;
  bool video = false;
  // The flag is copied out and playback starts after the visit has returned. If the page is not
  // there to visit, video stays false and nothing plays.
  g_vecImageUnits.visit(static_cast<std::size_t>(current), [&](const ImageUnitCells& page) { video = page.isVideo; });
  if (video) PlayVideo();
}

void MainWindow::OnFirstSelectChanged(const QString& name) {
  if (name == u"tool_fill" || name == u"tool_text") {
    // Fill is tool 7 and text is tool 8; the number serves both as the window's edit tool and as
    // the view's mode.
    m_nEditTool = name == u"tool_fill" ? 7 : 8;
    if (m_pImageView) m_pImageView->SetMode(m_nEditTool);
  } else if (name == u"tool_erase") {
    if (m_pImageView) m_pImageView->SetDrawTool(2);
  } else if (name == u"pic_list") {
    // A selection the program makes itself would otherwise refresh the buttons at each step.
    if (m_selection && !m_selection->IsProgrammaticChange()) UpdateSelectionButtons();
  } else if (name == u"btnBarcode") {
    // The option works as a switch: selecting it shows the barcodes, deselecting it closes their
    // window.
    SendMessage(IsSelected(u"btnBarcode") ? kMsgShowBarcodes : kMsgCloseBarcodeWindow);
  } else if (name == u"optMovePt") {
    KeepMovePointWithBookClip();
  } else if (name == u"t2_Formula") {
    // Called for deselection too; the handler checks the option's state itself.
    OnFormulaToolSelected();
  } else if (EdgePartOfOption(name.toStdU16String())) {
    OnEdgePartSelected(name);
  } else if (name == u"VideoToolBar_Width") {
    // The tool bar options lead to the same ApplyDisplayOption as the popup's, so an unsaved edit
    // is settled here as well.
    ApplyDisplayOption(layout::kModeFitWidth);
  } else if (name == u"VideoToolBar_Height") {
    ApplyDisplayOption(layout::kModeFitHeight);
  } else if (name == u"VideoToolBar_121") {
    ApplyDisplayOption(layout::kModeOneToOne);
  }
}

// optMovePt stays selected exactly while an option of the "bookclip" group is.
void MainWindow::KeepMovePointWithBookClip() {
  bool bookClip = false;
  for (const std::u16string& option : m_edgeLineOptions) bookClip = bookClip || IsSelected(option.c_str());
  const bool movePoint = IsSelected(u"optMovePt");
  // Acts only when the two disagree. A further call caused by this change finds them equal and
  // does nothing.
  if (movePoint && !bookClip) Select(u"optMovePt", false);
  if (!movePoint && bookClip) Select(u"optMovePt", true);
}

void MainWindow::OnValueChanged(const QString& name) {
  if (name == u"sliderPlay") {
    if (m_pSliderPlay) SeekVideo(m_pSliderPlay->GetValue());
  } else if (name == u"RotateSlider") {
    RotateByAngle(0, false);
  } else if (name == u"NoiseBrushSlider") {
    OnBrushSizeChanged();
  }
}

void MainWindow::OnBrushSizeChanged() {
  auto* slider = dynamic_cast<dui::CSliderUI*>(Find(u"NoiseBrushSlider"));
  if (!slider) return;
  // The value is held within the slider's own range before it is used, and written back only if it
  // was outside. The tool tip, the view's brush and the preview then show the same size.
  const int size = std::clamp(slider->GetValue(), slider->GetMinValue(), slider->GetMaxValue());
  if (size != slider->GetValue()) slider->SetValue(size);
  slider->SetToolTip(QString::number(size));
  if (m_pImageView) m_pImageView->SetBrushSize(size);
  ShowBrushSizePreview(size);
}

// A page's check box is its node's fold button: a tick by hand reaches the window as the node's
// "itemexpand", and the count and the tick-all button follow it.
void MainWindow::OnPageTicked(dui::CControlUI* sender) {
  const auto* node = dynamic_cast<dui::CTreeNodeUI*>(sender);
  // Nodes of other trees send "itemexpand" too, so the node must belong to the page list before it
  // counts as a tick.
  if (!node || !m_pFileList || node->GetTreeView() != m_pFileList || !m_selection) return;
  if (m_selection->IsProgrammaticChange()) return;
  UpdateSelectionButtons();
  UpdateSelectedCount();
}

void MainWindow::OnSecondSelectChanged(const QString& name) {
  if (name == u"OptMove" || name == u"OptCurve") {
    // The two options exclude each other: OptCurve turns curve mode on and OptMove turns it off.
    if (m_pImageView) m_pImageView->SetCurveMode(name == u"OptCurve");
  } else if (name == u"pic_list") {
    if (m_selection && !m_selection->IsProgrammaticChange()) UpdateSelectedCount();
  }
}

void MainWindow::LayoutTelescopicMenu() {
  dui::CControlUI* menu = Find(u"TelescopicMenu");
  dui::CControlUI* title = Find(u"horTitle");
  dui::CControlUI* background = Find(u"background");
  if (!menu || !title || !background) return;
  RECT panel = menu->GetPos();
  // The menu keeps its left and right edges; its top and bottom are set anew, from the title's
  // height to the background's height.
  panel.top = title->GetHeight();
  panel.bottom = background->GetHeight();
  PlaceFloat(menu, panel);
  // The grip starts one pixel past the menu: a menu from 0 to 300 puts it at 300 + 0 + 1 = 301.
  const int gripLeft = layout::Width(panel) + panel.left + 1;
  PlaceFloat(Find(u"MouseArea"), RECT{gripLeft, panel.top, gripLeft + layout::kGripWidth, panel.bottom});
  const int right = background->GetWidth();
  // This shadow is measured from the window's right edge and is 6 wide, so it moves with the
  // window's width and not with the menu.
  PlaceFloat(Find(u"FileListShadowVer"), RECT{right - layout::kToolPanelShadowOffset, layout::kStartTop,
                                              right - layout::kToolPanelShadowOffset + 6, panel.bottom});
}
