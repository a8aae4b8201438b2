// The batch edge clipping window's linked edits: the margin edits are the baseline, the sliders
// are derived from them, and each page's frame follows the sliders unless it was moved on its own.
#include <algorithm>
#include <filesystem>

#include <dui/basic_controls.h>
#include <dui/find_control.h>

#include "batch/edge_clip_window.h"
#include "controls/rubber_band.h"
#include "controls/slider_ex.h"
#include "imageviews/image_control_ex2.h"

namespace {

constexpr int kCancelAnswer = 2;

// The two thumbs of a slider may pass each other, which swaps the edges: left 300 and right 120
// become 120 and 300.
RECT Normalised(RECT rect) {
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  return rect;
}

bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }
bool IsNull(const RECT& rect) { return RectsEqual(rect, RECT{0, 0, 0, 0}); }

UINT WithDisabled(UINT state, bool disabled) {
  return disabled ? state | dui::UISTATE_DISABLED : state & ~dui::UISTATE_DISABLED;
}

// A cut option: the controls it enables, the margin edits reset when it is switched off, and its
// bits in the left and right previews' edge masks.
struct CutOption {
  const char16_t* check;
  std::vector<const char16_t*> controls;
  std::vector<const char16_t*> resetEdits;
  WORD leftBits;
  WORD rightBits;
};

// The edge bits mirror each other: the outer edge is the left one on the left page and the right
// one on the right page, and the spine the other way round.
const std::vector<CutOption>& CutOptions() {
  static const std::vector<CutOption> options = {
      {u"chkHorOutSide",
       {u"EditL_Left", u"EditR_Right", u"labLL", u"labRR", u"labLL_px", u"labRR_px"},
       {u"EditL_Left", u"EditR_Right"},
       kBandEdgeLeft,
       kBandEdgeRight},
      {u"chkMiddleCut",
       {u"ClearOutOfChoiceMiddle", u"CutOutOfChoiceMiddle", u"EditL_Right", u"EditR_Left", u"labLR", u"labRL",
        u"labLR_px", u"labRL_px"},
       {u"EditL_Right", u"EditR_Left"},
       kBandEdgeRight,
       kBandEdgeLeft},
      {u"chkVerCut",
       {u"ClearOutOfChoiceVer", u"CutOutOfChoiceVer", u"EditVerCut_Top", u"EditVerCut_Bottom", u"labT", u"labB",
        u"labT_px", u"labB_px"},
       {u"EditVerCut_Top", u"EditVerCut_Bottom"},
       kBandEdgeTop | kBandEdgeBottom,
       kBandEdgeTop | kBandEdgeBottom},
  };
  return options;
}

}  // namespace

// The margins and the geometry of the controls.

std::vector<MarginField> CBatchEdgeClipping::Margins(const ClipSide& side) const {
  std::vector<MarginField> fields;
  for (const char16_t* name : side.edits) {
    const dui::CControlUI* edit = m_pm.FindControl(QString::fromUtf16(name));
    fields.push_back(MarginField{name, edit != nullptr ? edit->GetText().toStdU16String() : std::u16string()});
  }
  return fields;
}

// Fills the side's edits from an image rectangle. The top and bottom edits belong to both pages,
// so writing one page's cut changes the margins of the other; its sliders have to be derived
// again, as ApplySideChange does.
void CBatchEdgeClipping::WriteMargins(const ClipSide& side, const RECT& cut) {
  std::vector<MarginField> fields = Margins(side);
  RectToMargins(ImageRect(side), cut, fields);
  for (const MarginField& field : fields) {
    if (dui::CControlUI* edit = m_pm.FindControl(QString::fromStdU16String(field.name))) {
      edit->SetText(QString::fromStdU16String(field.text));
    }
  }
}

RECT CBatchEdgeClipping::ImageRect(const ClipSide& side) const {
  const SIZE size = side.preview != nullptr ? side.preview->GetImageSize() : SIZE{0, 0};
  return RECT{0, 0, size.cx, size.cy};
}

// The vertical slider counts upwards while rectangles count downwards, so its values are taken
// from its maximum and the thumbs change places. With a maximum of 600, thumbs at 50 and 580 give
// top 600 - 580 = 20 and bottom 600 - 50 = 550. Crossed thumbs come out with swapped edges.
RECT CBatchEdgeClipping::SliderRectOf(const ClipSide& side) const {
  const int top = side.ver->GetMaxValue();
  return RECT{side.hor->GetValue(), top - side.ver->GetValue1(), side.hor->GetValue1(), top - side.ver->GetValue()};
}

RECT CBatchEdgeClipping::SliderRect(bool right) const { return SliderRectOf(Side(right)); }

// Adds the gaps between preview and panel to the ends of the sliders' ranges, so one slider step
// has to be one screen pixel. With a panel from 100 to 500 across, no padding, a range of 0 to 400
// and a preview from 200 to 500, left is 100 and right is 400.
RECT CBatchEdgeClipping::ImageSliderRectOf(const ClipSide& side) const {
  RECT parent = side.panel->GetPos();
  parent.right -= side.preview->GetPadding().left;
  const RECT pos = side.preview->GetPos();
  return RECT{pos.left - parent.left + side.hor->GetMinValue(), pos.top - parent.top,
              side.hor->GetMaxValue() + (pos.right - parent.right),
              side.ver->GetMaxValue() - side.ver->GetMinValue() - parent.bottom + pos.bottom};
}

RECT CBatchEdgeClipping::ImageSliderRect(bool right) const { return ImageSliderRectOf(Side(right)); }

void CBatchEdgeClipping::SetMarginSliders(const RECT& rect, const ClipSide& side) {
  const int top = side.ver->GetMaxValue();
  side.hor->SetValue(rect.left);
  side.hor->SetValue1(rect.right);
  side.ver->SetValue(top - rect.bottom);
  side.ver->SetValue1(top - rect.top);
}

RECT CBatchEdgeClipping::MarginsToSliderRectOf(const ClipSide& side) const {
  return MarginsToSliderRect(ImageRect(side), Margins(side), ImageSliderRectOf(side), side.preview->GetScale());
}

// Each frame edge keeps the distance from the preview's edge that the thumb has from the same edge
// of the image area. With the area's left at 100, a thumb at 130 and the preview at 200, the
// frame's left is 130 + 200 - 100 = 230.
RECT CBatchEdgeClipping::BandPosFromSliders(const ClipSide& side) const {
  const RECT s = Normalised(SliderRectOf(side));
  const RECT a = ImageSliderRectOf(side);
  const RECT pos = side.preview->GetPos();
  return RECT{s.left + pos.left - a.left, s.top + pos.top - a.top, s.right + pos.right - a.right,
              s.bottom + pos.bottom - a.bottom};
}

__cutData& CBatchEdgeClipping::PairData(const ClipSide& side) {
  __cutDatas& pair = m_cuts[m_nCurrent];
  return side.right ? pair.right : pair.left;
}

// A frame moved on its own goes to its stored place and ignores the sliders. Otherwise the
// sliders' place is stored too, for OnFrameReleased to compare a later drag with.
void CBatchEdgeClipping::PlaceSideBand(const ClipSide& side) {
  __cutData& data = PairData(side);
  RECT band = BandPosFromSliders(side);
  if (data.adjusted != 0) {
    band = data.band;
  } else {
    data.band = band;
  }
  side.band->SetPos(band);
  side.band->NeedUpdate();
  side.preview->NeedUpdate();
}

// Whether a frame counts as moved is decided by comparison with the sliders, so one dragged back
// to exactly their place follows the margins again.
void CBatchEdgeClipping::RecordFrame(const ClipSide& side) {
  __cutData& data = PairData(side);
  const RECT band = side.band->GetPos();
  data.adjusted = RectsEqual(BandPosFromSliders(side), band) ? 0 : 1;
  data.band = band;
}

// While a pair is loading, its frames have not been placed yet, and recording them would store
// wrong places under its pages.
void CBatchEdgeClipping::SaveCurrentFrames() {
  if (!Ready()) return;
  RecordFrame(m_left);
  RecordFrame(m_right);
}

void CBatchEdgeClipping::StoreBaselines() {
  for (ClipSide* side : {&m_left, &m_right}) side->baseline = MarginsToRect(ImageRect(*side), Margins(*side));
}

bool CBatchEdgeClipping::IsTooSmall(const RECT& cut) const {
  return cut.right - cut.left < m_nMinCutSize || cut.bottom - cut.top < m_nMinCutSize;
}

bool CBatchEdgeClipping::IsChecked(const char16_t* name) const {
  const auto* option = dynamic_cast<const dui::COptionUI*>(m_pm.FindControl(QString::fromUtf16(name)));
  return option != nullptr && option->IsSelected();
}

// The size labels.

// What the cut will make of the side's page: its frame or its margins, an uncut spine side or
// uncut top and bottom keeping the page's extent there.
RECT CBatchEdgeClipping::PredictedCut(const ClipSide& side) {
  const RECT image = ImageRect(side);
  const __cutData& data = PairData(side);
  RECT cut = data.adjusted != 0
                 ? ControlRectToImageRect(side.band->GetPos(), data.previewPos, {image.right, image.bottom})
                 : MarginsToRect(image, Margins(side));
  cut = IntersectRects(cut, image);
  // Returned before the edges are widened below, since that could turn an empty cut into one with
  // a size; CutSizeText shows it as 1*1.
  if (IsEmpty(cut)) return cut;
  if (!(IsChecked(u"chkMiddleCut") && IsChecked(u"CutOutOfChoiceMiddle"))) {
    // The spine is the left page's right edge and the right page's left edge. On a left page 1000
    // wide, a cut from 100 to 950 without the spine cut becomes 100 to 1000, so the width shown is
    // 900.
    if (side.right) {
      cut.left = image.left;
    } else {
      cut.right = image.right;
    }
  }
  if (!(IsChecked(u"chkVerCut") && IsChecked(u"CutOutOfChoiceVer"))) {
    cut.top = image.top;
    cut.bottom = image.bottom;
  }
  return cut;
}

void CBatchEdgeClipping::UpdateSizeInfo() {
  if (m_pairs.empty() || m_left.preview == nullptr) return;
  const BookPage& pair = m_pairs[static_cast<std::size_t>(m_nCurrent)];
  for (const auto& [side, path, name, source, result] :
       {std::tuple{&m_left, &pair.leftPath, u"labFileNameLeft", u"Label_InfoSrcLeftTemp", u"Label_InfoDesLeftTemp"},
        std::tuple{&m_right, &pair.rightPath, u"labFileNameRight", u"Label_InfoSrcRightTemp",
                   u"Label_InfoDesRightTemp"}}) {
    const RECT image = ImageRect(*side);
    const QString sourceText = QStringLiteral("%1*%2").arg(image.right).arg(image.bottom);
    if (dui::CControlUI* label = m_pm.FindControl(QString::fromUtf16(name))) {
      label->SetText(QString::fromStdU16String(std::filesystem::path(*path).stem().u16string()));
    }
    if (dui::CControlUI* label = m_pm.FindControl(QString::fromUtf16(source))) label->SetText(sourceText);
    if (dui::CControlUI* label = m_pm.FindControl(QString::fromUtf16(result))) {
      label->SetText(QString::fromStdU16String(CutSizeText(PredictedCut(*side))));
    }
  }
}

// A preview has laid out its page: the thumbs may range over the image only, then take the margins.
void CBatchEdgeClipping::OnPreviewLaidOut(ClipSide& side) {
  // The order matters: the thumbs are first set to the edges of the image, their values are then
  // taken as the limits, and the margins follow last. Limits taken after the margins would pen the
  // thumbs inside the current cut.
  const RECT area = ImageSliderRectOf(side);
  SetMarginSliders(area, side);
  side.hor->SetValueLimits(std::max(side.hor->GetValue(), side.hor->GetValue1()),
                           std::min(side.hor->GetValue(), side.hor->GetValue1()));
  side.ver->SetValueLimits(std::max(side.ver->GetValue(), side.ver->GetValue1()),
                           std::min(side.ver->GetValue(), side.ver->GetValue1()));
  SetMarginSliders(MarginsToSliderRectOf(side), side);
  const __cutData& data = PairData(side);
  if (data.adjusted != 0) {
    side.band->SetPos(data.band);
  } else {
    PlaceSideBand(side);
  }
}

// The linked edits.

bool CBatchEdgeClipping::ConfirmBaseline() {
  bool dontAskAgain = false;
  const int answer = m_questions.confirmBaseLines(dontAskAgain);
  if (dontAskAgain) m_bDontConfirmBaseline = true;
  return answer != kCancelAnswer;
}

// Carries the sliders into the edits: clips the thumbs to the image, moves a frame that follows
// them, and writes the resulting margins. When the conversion gives no cut, the edits stay and the
// sliders go back to what they say.
void CBatchEdgeClipping::ApplySliderChange(const ClipSide& side) {
  const RECT area = ImageSliderRectOf(side);
  const RECT slider = IntersectRects(Normalised(SliderRectOf(side)), area);
  __cutData& data = PairData(side);
  SetMarginSliders(slider, side);
  if (data.adjusted == 0) PlaceSideBand(side);
  const RECT image = ImageRect(side);
  const RECT cut = SliderRectToImageRect(slider, area, image, side.preview->GetScale());
  if (IsNull(cut)) {
    SetMarginSliders(MarginsToSliderRectOf(side), side);
    if (data.adjusted == 0) PlaceSideBand(side);
    return;
  }
  if (RectsEqual(SliderRectOf(side), area)) {
    // No margin at all: the page is cut by the margins again.
    data.adjusted = 0;
    data.band = data.previewPos;
    PlaceSideBand(side);
  }
  WriteMargins(side, cut);
  UpdateSizeInfo();
}

// The changed page must come first: it writes the shared top and bottom edits, and the other
// page's sliders are then derived from them. Thumbs of switched-off options are reset before that,
// so they add no margin.
void CBatchEdgeClipping::ApplySideChange(const ClipSide& changed, const ClipSide& other) {
  ResetDisabledThumbs();
  ApplySliderChange(changed);
  SetMarginSliders(MarginsToSliderRectOf(other), other);
  PlaceSideBand(other);
  UpdateSizeInfo();
}

// Runs during a drag as well as at its end. An accepted step rewrites the edits but not the
// baseline, so at the release the baseline still holds the margins from before the drag and a
// cancelled question can bring them back.
void CBatchEdgeClipping::OnSliderChanged(const ClipSide& side, const ClipSide& other, bool released) {
  if (!Ready()) return;
  const RECT area = ImageSliderRectOf(side);
  const RECT slider = IntersectRects(Normalised(SliderRectOf(side)), area);
  const RECT image = ImageRect(side);
  if (IsEmpty(slider) || IsTooSmall(SliderRectToImageRect(slider, area, image, side.preview->GetScale()))) {
    SetMarginSliders(MarginsToSliderRectOf(side), side);
    return;
  }
  if (released && !m_bDontConfirmBaseline) {
    if (RectsEqual(MarginsToRect(image, Margins(side)), side.baseline)) return;
    if (!ConfirmBaseline()) {
      WriteMargins(side, side.baseline);
      SetMarginSliders(MarginsToSliderRectOf(side), side);
      PlaceSideBand(side);
      ApplySideChange(side, other);
      return;
    }
  }
  ApplySideChange(side, other);
  if (released) {
    StoreBaselines();
    UpdateSizeInfo();
  }
}

void CBatchEdgeClipping::ApplyMarginEdit(const ClipSide& side, bool& asked) {
  if (!Ready()) return;
  const RECT image = ImageRect(side);
  const RECT cut = MarginsToRect(image, Margins(side));
  if (IsTooSmall(cut)) {
    WriteMargins(side, side.baseline);
    return;
  }
  // The sliders are compared as well because of the shared top and bottom edits. Committing the
  // left page stores both baselines, so on the right page the cut already equals its baseline, and
  // the sliders alone show that the change has not reached them.
  if ((RectsEqual(cut, side.baseline) && RectsEqual(MarginsToSliderRectOf(side), SliderRectOf(side)))) {
    WriteMargins(side, side.baseline);
    return;
  }
  if (!m_bDontConfirmBaseline && !asked) {
    asked = true;
    if (!ConfirmBaseline()) {
      WriteMargins(side, side.baseline);
      return;
    }
  }
  const RECT area = ImageSliderRectOf(side);
  const RECT slider = IntersectRects(MarginsToSliderRectOf(side), area);
  // Margins that do not fit the image area leave no slider rectangle; the page then goes back to
  // no cut, and ApplySliderChange writes that into the edits.
  if (IsEmpty(slider)) {
    SetMarginSliders(area, side);
    ApplySliderChange(side);
    return;
  }
  SetMarginSliders(slider, side);
  PlaceSideBand(side);
  UpdateSizeInfo();
  // An uncut outer edge reads "--" again.
  if (RectsEqual(cut, image)) WriteMargins(side, cut);
  StoreBaselines();
}

// A moved frame changes its own page of this pair and leaves the margins, sliders and baselines
// alone, so no question is asked. One that has become too small returns to its stored place and is
// not recorded.
void CBatchEdgeClipping::OnFrameReleased(const ClipSide& side) {
  if (!Ready()) return;
  __cutData& data = PairData(side);
  const RECT image = ImageRect(side);
  const RECT cut = ControlRectToImageRect(side.band->GetPos(), data.previewPos, SIZE{image.right, image.bottom});
  if (IsTooSmall(cut)) {
    side.band->SetPos(data.band);
    side.preview->NeedUpdate();
  }
  if (!RectsEqual(side.band->GetPos(), data.band)) {
    RecordFrame(side);
    UpdateSizeInfo();
  }
}

// The cut options.

void CBatchEdgeClipping::ApplyCutOptionGroups() {
  WORD masks[2] = {0, 0};
  for (const CutOption& option : CutOptions()) {
    const bool on = IsChecked(option.check);
    for (const char16_t* control : option.controls) SetControlEnabled(control, on);
    if (on) {
      masks[0] |= option.leftBits;
      masks[1] |= option.rightBits;
    }
  }
  if (m_left.preview != nullptr) m_left.preview->SetEdgeMask(masks[0]);
  if (m_right.preview != nullptr) m_right.preview->SetEdgeMask(masks[1]);
}

// On the left slider the first thumb is the outer edge and the second the spine; on the right
// slider it is the reverse. The vertical sliders are switched whole, as both thumbs belong to one
// option.
void CBatchEdgeClipping::UpdateCutOptionStates() {
  const bool outer = IsChecked(u"chkHorOutSide");
  const bool spine = IsChecked(u"chkMiddleCut");
  m_left.hor->SetThumbState(WithDisabled(m_left.hor->GetThumbState(), !outer));
  m_right.hor->SetThumb1State(WithDisabled(m_right.hor->GetThumb1State(), !outer));
  m_left.hor->SetThumb1State(WithDisabled(m_left.hor->GetThumb1State(), !spine));
  m_right.hor->SetThumbState(WithDisabled(m_right.hor->GetThumbState(), !spine));
  const bool vertical = IsChecked(u"chkVerCut");
  m_left.ver->SetEnabled(vertical);
  m_right.ver->SetEnabled(vertical);
}

// Sends the thumbs of unticked options to the ends of the range, which may lie outside the image;
// ApplySliderChange clips the changed page's thumbs to the image's edges, where they mean no cut.
void CBatchEdgeClipping::ResetDisabledThumbs() {
  if (!IsChecked(u"chkHorOutSide")) {
    m_left.hor->SetValue(m_left.hor->GetMinValue());
    m_right.hor->SetValue1(m_right.hor->GetMaxValue());
  }
  if (!IsChecked(u"chkMiddleCut")) {
    m_left.hor->SetValue1(m_left.hor->GetMaxValue());
    m_right.hor->SetValue(m_right.hor->GetMinValue());
  }
  if (!IsChecked(u"chkVerCut")) {
    for (CSliderExUI* slider : {m_left.ver, m_right.ver}) {
      slider->SetValue(slider->GetMinValue());
      slider->SetValue1(slider->GetMaxValue());
    }
  }
}

void CBatchEdgeClipping::ResetMarginEdit(const char16_t* name) {
  const std::u16string edit(name);
  const bool outer = edit == u"EditL_Left" || edit == u"EditR_Right";
  if (dui::CControlUI* control = m_pm.FindControl(QString::fromStdU16String(edit))) {
    control->SetText(outer ? QStringLiteral("--") : QStringLiteral("0"));
  }
  __cutDatas& pair = m_cuts[m_nCurrent];
  // Moves one edge of the stored frame to the preview's edge, so a frame moved on its own loses
  // its trim there and keeps its other three edges. A stored left of 230 over a preview that
  // starts at 200 becomes 200.
  const auto moveEdge = [](__cutData& data, LONG RECT::*edge) { data.band.*edge = data.previewPos.*edge; };
  std::vector<const ClipSide*> resync;
  if (edit == u"EditL_Left" || edit == u"EditL_Right") {
    moveEdge(pair.left, edit == u"EditL_Left" ? &RECT::left : &RECT::right);
    resync = {&m_left};
  } else if (edit == u"EditR_Left" || edit == u"EditR_Right") {
    moveEdge(pair.right, edit == u"EditR_Left" ? &RECT::left : &RECT::right);
    resync = {&m_right};
  } else {
    const auto edge = edit == u"EditVerCut_Top" ? &RECT::top : &RECT::bottom;
    moveEdge(pair.left, edge);
    moveEdge(pair.right, edge);
    resync = {&m_left, &m_right};
  }
  // Without a finished layout the texts and stored frames are enough: OnPreviewLaidOut later sets
  // the sliders and frames from them.
  if (!Ready()) return;
  for (const ClipSide* side : resync) {
    SetMarginSliders(MarginsToSliderRectOf(*side), *side);
    PlaceSideBand(*side);
  }
  SaveCurrentFrames();
}

void CBatchEdgeClipping::SwitchCutOption(const QString& name) {
  const auto found = std::find_if(CutOptions().begin(), CutOptions().end(),
                                  [&](const CutOption& option) { return name == QStringView(option.check); });
  if (found == CutOptions().end()) return;
  if (!IsChecked(found->check)) {
    for (const char16_t* edit : found->resetEdits) ResetMarginEdit(edit);
    if (name == u"chkMiddleCut") {
      for (const char16_t* layer : {u"verlayoutLeft", u"verlayoutRight"}) {
        dui::CControlUI* overlay = m_pm.FindControl(QString::fromUtf16(layer));
        if (overlay != nullptr && overlay->GetParent() != nullptr) overlay->GetParent()->NeedUpdate();
      }
    }
  }
  ApplyCutOptionGroups();
  UpdateCutOptionStates();
  // The switch is committed without a question, so the new margins become what a later cancelled
  // change returns to.
  StoreBaselines();
  UpdateSizeInfo();
}
