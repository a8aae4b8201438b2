// The pro-cut window.
#include "batch/pro_cut_window.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <win/messages.h>

#include "batch/batch_tool_owner.h"
#include "batch/cut_preview_parts.h"
#include "batch/pro_cut_popup.h"
#include "controls/rubber_band.h"
#include "controls/shared_controls.h"
#include "controls/slider_ex.h"
#include "controls/ver_layout_pro_cut.h"
#include "foundation/logger.h"
#include "foundation/paging_buttons.h"
#include "foundation/program_messages.h"
#include "foundation/public_data.h"
#include "foundation/startup.h"
#include "imageviews/image_control_ex2.h"

namespace {

// Keeps three forms of one cut in step: the line texts in the edit fields, the slider thumbs in
// preview coordinates and the band in window coordinates. Texts convert to image pixels and from
// there to the sliders, and slider moves travel the same way back. LoadPreviewPage clears
// m_bPreviewReady and the preview's view-changed message leads to OnPreviewPrepared, which sets
// it; until then slider and line edits are ignored. A band moved by hand is kept per page in
// m_cutData, and StartCut copies those records and the settings into the job that StartPageRun
// receives.
constexpr UINT kTimerIntroduction = 101;
constexpr UINT kIntroductionDelayMs = 50;
constexpr int kCancelAnswer = 2;
constexpr int kPanelWidth = 460;
constexpr const char16_t* kLineEdits[] = {u"Edit_left_up", u"Edit_left_down", u"Edit_left_left", u"Edit_left_right"};
constexpr const char16_t* kNavigation[] = {u"ProCut_First", u"ProCut_Preview", u"ProCut_Nextview", u"ProCut_Last",
                                           u"ProCut_Picid"};

// A rectangle with swapped edges counts as empty too, so callers need no separate test for a
// negative width or height.
bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// Swaps each axis on its own: {300, 40, 100, 20} becomes {100, 20, 300, 40}.
RECT Normalised(RECT rect) {
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  return rect;
}

bool IsBookHalf(const std::u16string& path) {
  const std::u16string title = CPublicData::GetFileTitle(path);
  // The empty test must come first because back() on an empty string is undefined. Case matters: a
  // title ending in L or R marks a book half, one ending in l or r does not.
  return !title.empty() && (title.back() == u'L' || title.back() == u'R');
}

}  // namespace

CProCutWindow::CProCutWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks, ProCutHooks proCutHooks)
    : CBatchDialog(std::move(skinFile), owner, std::move(hooks), Completion::kTimer, 1, QStringLiteral("skin/")),
      m_proCutHooks(std::move(proCutHooks)) {
  if (!m_proCutHooks.confirmBaseLines) {
    // GetHWND is read when the question is asked, not here, since the window does not exist yet
    // during construction.
    m_proCutHooks.confirmBaseLines = [this](bool& dontAskAgain) { return AskBaselineChange(GetHWND(), dontAskAgain); };
  }
}

QString CProCutWindow::GetWindowClassName() const { return QStringLiteral("CProCutWindow"); }

dui::CControlUI* CProCutWindow::CreateControl(const QString& className) { return CreateSharedControl(className); }

// Geometry between image, sliders and window.

std::vector<std::u16string> CProCutWindow::Lines() const {
  std::vector<std::u16string> lines;
  for (const char16_t* name : kLineEdits) {
    const dui::CControlUI* edit = m_pm.FindControl(QString::fromUtf16(name));
    // An entry's index says which line it is, so one missing field gives an empty list rather than
    // a shorter one with shifted entries.
    if (edit == nullptr) return {};
    lines.push_back(edit->GetText().toStdU16String());
  }
  return lines;
}

void CProCutWindow::SetLines(const std::vector<std::u16string>& lines) {
  // Stops at the shorter of the two lists. The empty list that Lines returns for a missing field
  // therefore leaves all the texts as they are.
  for (std::size_t i = 0; i < lines.size() && i < std::size(kLineEdits); ++i) {
    if (dui::CControlUI* edit = m_pm.FindControl(QString::fromUtf16(kLineEdits[i]))) {
      edit->SetText(QString::fromStdU16String(lines[i]));
    }
  }
}

CutLineMode CProCutWindow::LineMode() const {
  const auto* edges = dui::FindControlAs<dui::COptionUI>(const_cast<dui::CPaintManagerUI&>(m_pm), u"optExportCut");
  // Without the option in the skin the mode is centre.
  return edges != nullptr && edges->IsSelected() ? CutLineMode::kEdges : CutLineMode::kCentre;
}

RECT CProCutWindow::ImageRect() const {
  if (m_pPreview1 == nullptr) return {0, 0, 0, 0};
  return {0, 0, m_pPreview1->GetImageWidth(), m_pPreview1->GetImageHeight()};
}

RECT CProCutWindow::SliderRect() const {
  if (m_pHor == nullptr || m_pVer == nullptr) return {0, 0, 0, 0};
  // The vertical slider counts upwards while rectangles count downwards, so its values are
  // mirrored at the maximum. With a maximum of 600, value 100 and value1 500, the top is 600 - 500
  // = 100 and the bottom is 600 - 100 = 500.
  const int top = m_pVer->GetMaxValue();
  return {m_pHor->GetValue(), top - m_pVer->GetValue1(), m_pHor->GetValue1(), top - m_pVer->GetValue()};
}

void CProCutWindow::SetSliderRect(const RECT& rect) {
  if (m_pHor == nullptr || m_pVer == nullptr) return;
  // Ordering the edges first keeps the first thumb of each slider at or below the second. The
  // vertical values are the mirror of SliderRect, so reading back after a write gives the same
  // rectangle as long as the sliders accept the values.
  const RECT r = Normalised(rect);
  const int top = m_pVer->GetMaxValue();
  m_pHor->SetValue(r.left);
  m_pHor->SetValue1(r.right);
  m_pVer->SetValue(top - r.bottom);
  m_pVer->SetValue1(top - r.top);
}

RECT CProCutWindow::PreviewImageRect() const {
  if (m_pPreview1 == nullptr || m_pPanel == nullptr || m_pHor == nullptr || m_pVer == nullptr) return {0, 0, 0, 0};
  const RECT c = m_pPreview1->GetPos();
  const RECT p = m_pPanel->GetPos();
  // Each edge is the gap between preview and panel, counted from the matching end of a slider.
  // With a panel at {100, 50, 560, 650}, a preview at {120, 70, 540, 630} and sliders running 0 to
  // 460 and 0 to 600, the result is {20, 20, 440, 580}. It is also stored, because
  // SliderRectToWindowRect reads the stored copy and does not work it out again.
  m_rcPreviewImage = {c.left - p.left + m_pHor->GetMinValue(), c.top - p.top, c.right - p.right + m_pHor->GetMaxValue(),
                      m_pVer->GetMaxValue() - (p.bottom - c.bottom + m_pVer->GetMinValue())};
  return m_rcPreviewImage;
}

RECT CProCutWindow::SliderRectToWindowRect(const RECT& slider) const {
  const RECT pv = m_pPreview1 != nullptr ? m_pPreview1->GetPos() : RECT{0, 0, 0, 0};
  // PreviewImageRect must have run since the last layout, or the offsets are stale. Each edge is
  // shifted separately, so the full preview rectangle lands exactly on the control: with {20, 20,
  // 440, 580} shown at {120, 70, 540, 630}, a slider rectangle {120, 120, 340, 480} becomes {220,
  // 170, 440, 530}.
  const RECT& pir = m_rcPreviewImage;
  return {slider.left + pv.left - pir.left, slider.top + pv.top - pir.top, slider.right + pv.right - pir.right,
          slider.bottom + pv.bottom - pir.bottom};
}

RECT CProCutWindow::CutRectToPreviewRect() const {
  const RECT image = ImageRect();
  const RECT cut = LinesToCutRect(image, Lines(), LineMode());
  // This call also refreshes m_rcPreviewImage, so a PlaceBand that follows works with current
  // offsets.
  const RECT pir = PreviewImageRect();
  return ImageRectToPreviewRect(image, cut, pir, m_pPreview1 != nullptr ? m_pPreview1->GetScale() : 0.0f);
}

void CProCutWindow::PlaceBand() {
  if (m_pBand == nullptr || m_pPreview1 == nullptr || m_files.empty()) return;
  const __cutData& data = m_cutData[m_nCurrent];
  // A page with a hand-moved band gets its stored position back; any other page gets the band
  // where the sliders put it.
  m_pBand->SetPos(data.adjusted != 0 ? data.band : SliderRectToWindowRect(SliderRect()));
  m_pBand->NeedUpdate();
  m_pPreview1->NeedUpdate();
}

void CProCutWindow::PlaceBandUnlessAdjusted() {
  // Moving the common lines leaves a hand-moved band alone, so such a page keeps its own cut.
  if (!m_files.empty() && m_cutData[m_nCurrent].adjusted == 0) PlaceBand();
}

bool CProCutWindow::ConfirmBaseLines() {
  bool dontAskAgain = false;
  const int answer = m_proCutHooks.confirmBaseLines(dontAskAgain);
  // The wish not to be asked again is kept even when the answer is cancel. The present change is
  // still refused then, but later ones go through without a question.
  if (dontAskAgain) m_bDontConfirmBaseLines = true;
  return answer != kCancelAnswer;
}

// Line changes.

void CProCutWindow::ApplySliderLines(bool dragEnded) {
  // Runs for each slider notification. While dragging, the fields follow the thumbs and m_rcBase
  // keeps the last accepted cut; on release the change is confirmed and becomes the new m_rcBase,
  // or is rolled back to the old one.
  if (!m_bPreviewReady) return;
  const RECT image = ImageRect();
  const RECT edited = LinesToCutRect(image, Lines(), LineMode());
  const RECT slider = Normalised(SliderRect());
  if (dragEnded && !m_bDontConfirmBaseLines) {
    // The drag notifications have already written the new lines into the fields, so fields that
    // still equal m_rcBase mean nothing moved and no question is due.
    if (RectsEqual(edited, m_rcBase)) return;
    if (!ConfirmBaseLines()) {
      std::vector<std::u16string> lines = Lines();
      CutRectToLines(image, m_rcBase, lines, LineMode());
      // The fields must be restored before the sliders, because CutRectToPreviewRect works from
      // the field texts.
      SetLines(lines);
      SetSliderRect(CutRectToPreviewRect());
      PlaceBandUnlessAdjusted();
      return;
    }
  }
  // Writes the ordered rectangle back, so thumbs that crossed during the drag end up in order
  // again.
  SetSliderRect(slider);
  PlaceBandUnlessAdjusted();
  const RECT cut =
      PreviewRectToImageRect(slider, PreviewImageRect(), m_pPreview1->GetScale(), SIZE{image.right, image.bottom});
  // An all-zero result is treated as no usable cut: sliders and band return to what the fields
  // still say, and m_rcBase stays.
  if (RectsEqual(cut, RECT{0, 0, 0, 0})) {
    SetSliderRect(CutRectToPreviewRect());
    PlaceBandUnlessAdjusted();
    return;
  }
  std::vector<std::u16string> lines = Lines();
  CutRectToLines(image, cut, lines, LineMode());
  SetLines(lines);
  if (dragEnded) m_rcBase = cut;
  UpdateSizeLabels();
}

void CProCutWindow::ApplyEditedLines() {
  if (!m_bPreviewReady) return;
  const RECT image = ImageRect();
  RECT cut = LinesToCutRect(image, Lines(), LineMode());
  // Leaving a field without a real change ends here, so merely tabbing through the fields asks
  // nothing.
  if (RectsEqual(cut, m_rcBase)) return;
  // Lines beyond the picture are pulled back to its edge: on a 1000 by 800 image {100, 50, 1200,
  // 700} becomes {100, 50, 1000, 700}.
  cut = IntersectRects(cut, image);
  // An empty cut is refused without a question. The sliders have not moved yet, so running them
  // through ApplySliderLines rewrites the fields with the former cut.
  if (IsEmpty(cut) || (!m_bDontConfirmBaseLines && !ConfirmBaseLines())) {
    ApplySliderLines(false);
    return;
  }
  std::vector<std::u16string> lines = Lines();
  // The clipped cut goes back into the fields, so the texts show what is in force, and the slider
  // position below is worked out from them.
  CutRectToLines(image, cut, lines, LineMode());
  SetLines(lines);
  SetSliderRect(CutRectToPreviewRect());
  PlaceBandUnlessAdjusted();
  m_rcBase = cut;
  UpdateSizeLabels();
}

void CProCutWindow::ChangeLineMode(CutLineMode mode) {
  // The option is already switched when its notification arrives, so LineMode would report the new
  // mode. The texts still follow the old one, which is therefore taken as the opposite of mode.
  const CutLineMode previous = mode == CutLineMode::kEdges ? CutLineMode::kCentre : CutLineMode::kEdges;
  const RECT image = ImageRect();
  std::vector<std::u16string> lines = Lines();
  if (!IsEmpty(image)) {
    // Reads the texts by the old mode and writes them by the new one, so the numbers change while
    // the cut in image pixels is meant to stay the same. With no image there is nothing to convert
    // against and the texts stay.
    CutRectToLines(image, LinesToCutRect(image, lines, previous), lines, mode);
    SetLines(lines);
  }
  const bool centre = mode == CutLineMode::kCentre;
  if (auto* layer = static_cast<CVerLayoutUIProCut*>(
          m_pm.FindControl(QStringLiteral("verlayout1"))->GetInterface(QLatin1String(kVerLayoutUIProCutTag)))) {
    layer->ShowCenterMark(centre);
  }
  SetControlShown(u"rightCenterIcon", centre);
}

void CProCutWindow::OnPreviewPrepared() {
  const RECT image = ImageRect();
  // The sliders are set up at the first message after a load; later view changes of the same page
  // skip this block and leave the thumbs where they are.
  if (!m_bPreviewReady && !IsEmpty(image)) {
    // The lines carry over from page to page. They are clipped here because the new picture may be
    // smaller than the one they were set on.
    const RECT cut = IntersectRects(LinesToCutRect(image, Lines(), LineMode()), image);
    const RECT pir = PreviewImageRect();
    // The thumbs go to the edges of the new range before the limits are set, then to the real cut
    // once the limits hold.
    SetSliderRect(pir);
    const int top = m_pVer->GetMaxValue();
    m_pHor->SetValueLimits(pir.right, pir.left);
    // The limits are mirrored like the values: with a maximum of 600 and a preview from 20 to 580,
    // the upper limit is 580 and the lower one 20.
    m_pVer->SetValueLimits(top - pir.top, top - pir.bottom);
    SetSliderRect(ImageRectToPreviewRect(image, cut, pir, m_pPreview1->GetScale()));
    m_bPreviewReady = true;
    PlaceBand();
  }
  // The lines now in force become the reference for later edits, so the first change on this page
  // is compared with them and not with the previous page's cut.
  m_rcBase = LinesToCutRect(image, Lines(), LineMode());
  UpdateSizeLabels();
  // Undoes the lock from LoadPreviewPage. During a run the buttons stay off, since EnableInput has
  // closed them.
  if (!IsRunActive()) SetNavigationEnabled(true);
}

void CProCutWindow::SaveCurrentAdjustment() {
  // Must run before m_nCurrent changes, or the band of one page would be stored under another.
  // While a page is still loading the band does not belong to it yet, so nothing is saved.
  if (!m_bPreviewReady || m_files.empty() || m_pBand == nullptr) return;
  __cutData& data = m_cutData[m_nCurrent];
  const RECT band = m_pBand->GetPos();
  // A band standing exactly where the sliders would put it counts as not adjusted, so one moved
  // back to that place follows the lines again.
  data.adjusted = RectsEqual(band, SliderRectToWindowRect(SliderRect())) ? 0 : 1;
  data.band = band;
  // The band is in window coordinates and has a meaning only together with the preview's position
  // at the same moment, so both are stored.
  data.previewPos = m_pPreview1->GetPos();
}

void CProCutWindow::UpdateSizeLabels() {
  dui::CControlUI* source = m_pm.FindControl(QStringLiteral("Label_InfoSrc1Temp"));
  dui::CControlUI* result = m_pm.FindControl(QStringLiteral("Label_InfoDes1Temp"));
  if (source == nullptr || result == nullptr) return;
  const RECT image = ImageRect();
  // Without a page to show, both sizes go blank. The preview may still hold a picture in a
  // single-page scope with no pages, hence the separate test.
  if ((m_nScope == kScopeSinglePages && m_singlePages.empty()) || IsEmpty(image) || m_files.empty()) {
    source->SetText(QStringLiteral(" "));
    result->SetText(QStringLiteral(" "));
    return;
  }
  source->SetText(QStringLiteral("%1*%2").arg(image.right).arg(image.bottom));
  // Unless the outside is cut off, the result keeps the size of the source.
  RECT cut = image;
  if (m_outside == ProCutOutside::kCut) {
    // An adjusted page is cut by its band, so its result size is the band's.
    const __cutData& data = m_cutData[m_nCurrent];
    const RECT wanted = data.adjusted != 0
                            ? ControlRectToImageRect(data.band, data.previewPos, {image.right, image.bottom})
                            : LinesToCutRect(image, Lines(), LineMode());
    cut = IntersectRects(wanted, image);
  }
  const int width = cut.right - cut.left;
  const int height = cut.bottom - cut.top;
  // A cut that misses the picture shows as 1*1 instead of a zero or negative size. On a 1000 by
  // 800 image {100, 50, 900, 750} shows as 800*700.
  result->SetText(width <= 0 || height <= 0 ? QStringLiteral("1*1") : QStringLiteral("%1*%2").arg(width).arg(height));
  if (dui::CControlUI* name = m_pm.FindControl(QStringLiteral("labFileName"))) {
    name->SetText(QString::fromStdU16String(std::filesystem::path(m_files[m_nCurrent]).filename().u16string()));
  }
}

void CProCutWindow::SetOutside(ProCutOutside outside) {
  m_outside = outside;
  const bool cut = outside == ProCutOutside::kCut;
  if (auto* option = dui::FindControlAs<dui::COptionUI>(m_pm, u"CutOutOfChoice")) option->Selected(cut, false);
  if (auto* option = dui::FindControlAs<dui::COptionUI>(m_pm, u"ClearOutOfChoice")) option->Selected(!cut, false);
  UpdateSizeLabels();
}

// Pages.

std::vector<int> CProCutWindow::ScopePages() const {
  // The result maps a position in the scope to an index into m_files. For all pages the two are
  // equal; with files a, bL, bR and c the single pages are {0, 3}, so position 1 means page 3.
  if (m_nScope == kScopeSinglePages) return m_singlePages;
  std::vector<int> pages(m_files.size());
  for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = static_cast<int>(i);
  return pages;
}

void CProCutWindow::SetNavigationEnabled(bool enabled) {
  const std::vector<int> pages = ScopePages();
  const auto found = std::find(pages.begin(), pages.end(), m_nCurrent);
  if (found == pages.end()) {
    // A page outside the scope: every button leads into it.
    for (const char16_t* name : kNavigation) SetControlEnabled(name, enabled);
    return;
  }
  SetControlEnabled(u"ProCut_Picid", enabled);
  // The buttons depend on the position within the scope, not on the page index, so the last single
  // page counts as the end even if book halves follow it.
  EnablePagingButtons(m_pm, QStringLiteral("ProCut_"), static_cast<int>(found - pages.begin()),
                      static_cast<int>(pages.size()), false, enabled);
}

// The position counts from 1 for display; 0 of 0 stands for an empty scope.
void CProCutWindow::ShowPagePosition(int position, int count) {
  if (dui::CControlUI* picid = m_pm.FindControl(QStringLiteral("ProCut_Picid")))
    picid->SetText(QString::number(position));
  if (dui::CControlUI* info = m_pm.FindControl(QStringLiteral("txt_info"))) {
    info->SetText(QStringLiteral("（%1/%2）").arg(position).arg(count));
  }
  // The paging buttons follow the position, unless a page is being prepared or cut.
  if (m_bPreviewReady && !IsRunActive()) SetNavigationEnabled(true);
}

void CProCutWindow::LoadPreviewPage(const std::u16string& path) {
  if (m_pPreview1 == nullptr || m_pPanel == nullptr) return;
  SetNavigationEnabled(false);
  // Cleared before the load starts: OnPreviewPrepared places the sliders only while this is false,
  // and clearing it afterwards could wipe out a message that arrives during the load.
  m_bPreviewReady = false;
  m_pPreview1->SetImageFile(path, m_pPanel->GetFixedWidth(), m_pPanel->GetFixedHeight(), 0);
  m_pPreview1->SetMode(ImageControlEx2::kModeBand);
}

void CProCutWindow::LayoutPreview() {
  if (m_pPreview1 == nullptr || m_pPanel == nullptr) return;
  const SIZE shown = m_pPreview1->GetShowImageSize();
  const int pw = m_pPanel->GetFixedWidth();
  const int ph = m_pPanel->GetFixedHeight();
  // A picture without a size would divide by zero below, so the former layout stays.
  if (shown.cx <= 0 || shown.cy <= 0) return;
  SIZE size = shown;
  // Larger pictures shrink by the tighter of the two ratios; smaller ones are not enlarged. In a
  // 460 by 600 panel a 920 by 800 picture gets min(0.5, 0.75) = 0.5 and becomes 460 by 400, placed
  // at 0, 100 with a control of 456 by 396.
  if (shown.cx > pw || shown.cy > ph) {
    const float scale = std::min(static_cast<float>(pw) / shown.cx, static_cast<float>(ph) / shown.cy);
    size = {static_cast<LONG>(shown.cx * scale), static_cast<LONG>(shown.cy * scale)};
  }
  // The display rectangle stops 4 pixels short of the centred size on the right and bottom.
  m_pPreview1->SetFixedXY(SIZE{pw / 2 - size.cx / 2, ph / 2 - size.cy / 2});
  m_pPreview1->SetFixedWidth(size.cx / 2 * 2 - 4);
  m_pPreview1->SetFixedHeight(size.cy / 2 * 2 - 4);
  m_pPanel->NeedUpdate();
}

void CProCutWindow::ShowPage(int page) {
  // Set first because loading, navigation and labels all look up the current page through it.
  // Callers save the old page's adjustment beforehand.
  m_nCurrent = page;
  LoadPreviewPage(m_files[static_cast<std::size_t>(page)]);
  LayoutPreview();
  UpdateSizeLabels();
}

void CProCutWindow::Navigate(const QString& name) {
  // Comes before the page change, while the band and m_nCurrent still belong together.
  SaveCurrentAdjustment();
  const std::vector<int> pages = ScopePages();
  const int count = static_cast<int>(pages.size());
  if (count == 0) return;
  const auto found = std::find(pages.begin(), pages.end(), m_nCurrent);
  // A current page outside the scope gets -1: next then leads to position 0, while previous leaves
  // -1 and is turned away by the check below.
  const int position = found != pages.end() ? static_cast<int>(found - pages.begin()) : -1;
  int target = position;
  if (name == u"ProCut_First") target = 0;
  if (name == u"ProCut_Preview" && position > 0) target = position - 1;
  if (name == u"ProCut_Nextview" && position < count - 1) target = position + 1;
  if (name == u"ProCut_Last") target = count - 1;
  // Next on the last page or previous on the first leaves the target unchanged, so the picture is
  // not loaded again.
  if (target == position || target < 0) return;
  // Shown before the load, because ShowPage then locks the buttons until the new picture is
  // prepared.
  ShowPagePosition(target + 1, count);
  ShowPage(pages[static_cast<std::size_t>(target)]);
}

void CProCutWindow::GoToTypedPage() {
  const dui::CControlUI* picid = m_pm.FindControl(QStringLiteral("ProCut_Picid"));
  const std::vector<int> pages = ScopePages();
  const int count = static_cast<int>(pages.size());
  const int typed = picid != nullptr ? LineNumber(picid->GetText().toStdU16String()) : 0;
  // The range is tested before the lookup, so typed - 1 is a valid index there. The number counts
  // within the scope: with single pages {0, 3}, typing 2 opens page 3. A number out of range
  // changes nothing.
  if (typed < 1 || typed > count || pages[static_cast<std::size_t>(typed - 1)] == m_nCurrent) return;
  SaveCurrentAdjustment();
  ShowPagePosition(typed, count);
  ShowPage(pages[static_cast<std::size_t>(typed - 1)]);
}

void CProCutWindow::SetPageScope(int scope) {
  SaveCurrentAdjustment();
  m_nScope = scope;
  if (scope == kScopeAllPages) {
    // An empty single-page scope hides the preview, so it has to be shown again here. The current
    // page stays and needs no reload.
    if (m_pPreview1 != nullptr) m_pPreview1->SetVisible(true);
    ShowPagePosition(m_files.empty() ? 0 : m_nCurrent + 1, static_cast<int>(m_files.size()));
    UpdateSizeLabels();
    return;
  }
  if (m_singlePages.empty()) {
    ShowPagePosition(0, 0);
    // Hides the picture without touching m_nCurrent, so a return to all pages finds the same page.
    if (m_pPreview1 != nullptr) m_pPreview1->SetVisible(false);
    UpdateSizeLabels();
    return;
  }
  ShowPagePosition(1, static_cast<int>(m_singlePages.size()));
  // If the first single page is already on show it is not loaded again; the labels still need an
  // update, which ShowPage would otherwise do.
  if (m_nCurrent != m_singlePages.front()) {
    ShowPage(m_singlePages.front());
  } else {
    UpdateSizeLabels();
  }
}

// Notifications and messages.

void CProCutWindow::OnWindowInit() {
  // Set ahead of the early return below, since the job in StartCut dereferences it.
  m_emptyCut = UiThreadEmptyCutDecision(GetHWND(), m_proCutHooks.askEmptyCut);
  m_pHor = dui::FindControlAs<CSliderExUI>(m_pm, u"sldexHor");
  m_pVer = dui::FindControlAs<CSliderExUI>(m_pm, u"sldexVer");
  m_pPanel = dui::FindControlAs<dui::CContainerUI>(m_pm, u"imgpanel1");
  auto* panel2 = dui::FindControlAs<dui::CContainerUI>(m_pm, u"imgpanel2");
  auto* layer = static_cast<CVerLayoutUIProCut*>(
      m_pm.FindControl(QStringLiteral("verlayout1")) != nullptr
          ? m_pm.FindControl(QStringLiteral("verlayout1"))->GetInterface(QLatin1String(kVerLayoutUIProCutTag))
          : nullptr);
  // After this return the page list stays empty, so StartCut reports a missing selection and
  // Navigate finds no page to go to.
  if (m_pHor == nullptr || m_pVer == nullptr || m_pPanel == nullptr || panel2 == nullptr || layer == nullptr) {
    g_logger.LogError("[%s--%d]The pro-cut skin lacks its preview controls", __func__, __LINE__);
    return;
  }
  // Lets the fields and the band follow a thumb while it moves; the release is told apart by its
  // own wParam in OnOtherNotify.
  m_pHor->SetNotifyWhileDragging(true);
  m_pVer->SetNotifyWhileDragging(true);
  if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("Label_progress"))) label->SetText(QStringLiteral(" "));
  for (const char* name : {"Label_InfoSrc2", "Label_InfoDes2"}) {
    if (dui::CControlUI* label = m_pm.FindControl(QLatin1String(name))) {
      label->SetAttribute(QStringLiteral("text"), QStringLiteral(" "));
    }
  }
  if (auto* single = dui::FindControlAs<dui::COptionUI>(m_pm, u"SinglePage")) single->Selected(true, false);
  SetOutside(ProCutOutside::kClear);

  m_pPreview1 = CreateCutPreview(PreviewOwnerKind::kProCut);
  m_pPreview2 = CreateCutPreview(PreviewOwnerKind::kProCut);
  m_pPanel->Add(m_pPreview1);
  panel2->Add(m_pPreview2);
  m_nScope = kScopeAllPages;
  panel2->SetVisible(false);
  // Loading and layout both read the panel's fixed width, so it must be set before the first
  // ShowPage.
  m_pPanel->SetFixedWidth(kPanelWidth);
  SetControlShown(u"verSinglePage", true);
  for (const char16_t* hidden : {u"verMultiPage", u"verMultiPageFreeMode", u"MultiPageStyle"}) {
    SetControlShown(hidden, false);
  }

  std::vector<IMG_INDEX_PATH> pages;
  if (Owner() != nullptr) Owner()->GetCheckedPathIndexes(pages, false);
  for (const IMG_INDEX_PATH& page : pages) {
    // The index is the page number used throughout this window and equals the place in both lists,
    // which must grow together. The owner's own number is kept beside it for the run: checked
    // entries 2, 5 and 7 become pages 0, 1 and 2.
    const int index = static_cast<int>(m_files.size());
    m_files.push_back(page.path);
    m_listIndexes.push_back(page.index);
    __cutData& data = m_cutData[index];
    data.bookHalf = IsBookHalf(page.path) ? 1 : 0;
    (data.bookHalf != 0 ? m_bookHalves : m_singlePages).push_back(index);
  }
  SetControlEnabled(u"optImportSimple", !m_singlePages.empty());
  if (dui::CControlUI* progress = m_pm.FindControl(QStringLiteral("Label_progress"))) {
    progress->SetText(QStringLiteral("%1/%2").arg(m_nCurrent).arg(static_cast<int>(m_files.size())));
  }

  m_pPreview1->SetImageInset(0);
  // Must precede the first ShowPage, because this message is what leads to OnPreviewPrepared and
  // so unlocks the sliders and the navigation.
  m_pPreview1->SetNotify(GetHWND(), static_cast<int>(kMsgClipViewChanged));
  m_pBand = CreateCutBand(GetHWND());
  m_pBand->SetMouseEnabled(false);
  m_pPreview1->Add(m_pBand);
  m_pPreview1->SetRubberBand(m_pBand);
  layer->SetImageControl(m_pPreview1);
  m_pPreview1->m_nBandMode = 1;
  m_pPreview2->m_nBandMode = 1;

  if (!m_files.empty()) {
    ShowPagePosition(m_nCurrent + 1, static_cast<int>(m_files.size()));
    if (dui::CControlUI* info = m_pm.FindControl(QStringLiteral("txt_info"))) {
      info->SetText(QStringLiteral("(%1/%2)").arg(m_nCurrent + 1).arg(static_cast<int>(m_files.size())));
    }
    ShowPage(m_nCurrent);
  } else {
    ShowPagePosition(0, 0);
    m_pPreview1->SetVisible(false);
  }
  // The introduction is modal and would hold up the initialisation if it were opened here, so a
  // short timer starts it later.
  if (g_nShowProCutDetail != 0) win::set_timer(GetHWND(), kTimerIntroduction, kIntroductionDelayMs);
}

void CProCutWindow::OnClick(const QString& name) {
  if (name == u"closebtn") {
    Close(2);
  } else if (name == u"ClearOutOfChoice") {
    SetOutside(ProCutOutside::kClear);
  } else if (name == u"CutOutOfChoice") {
    SetOutside(ProCutOutside::kCut);
  } else if (name == u"ProCutButtonOK") {
    StartCut();
  } else if (name == u"ProCut_First" || name == u"ProCut_Preview" || name == u"ProCut_Nextview" ||
             name == u"ProCut_Last") {
    Navigate(name);
  } else if (name == u"btnPlayVideo") {
    OpenTutorialLinkOrSay(GetHWND(), TutorialLink(CPopProCutDialog::kFromProCut, g_bOverseasDevice != 0));
  }
}

void CProCutWindow::OnOtherNotify(dui::TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const QString name = msg.pSender->GetName();
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_SELECTCHANGED)) {
    const auto* option = dynamic_cast<dui::COptionUI*>(msg.pSender);
    // An option that has just lost its selection may report too; acting on the selected one alone
    // makes a switch take effect once.
    if (option == nullptr || !option->IsSelected()) return;
    if (name == u"optImportALL") SetPageScope(kScopeAllPages);
    if (name == u"optImportSimple") SetPageScope(kScopeSinglePages);
    if (name == u"optExportCut") ChangeLineMode(CutLineMode::kEdges);
    if (name == u"optExportSave") ChangeLineMode(CutLineMode::kCentre);
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_VALUECHANGED)) {
    // Notifications during a drag update the view at once; the one for the release also asks for
    // confirmation.
    if (name == u"sldexHor" || name == u"sldexVer") ApplySliderLines(msg.wParam == kSliderReleased);
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS)) {
    if (name == u"ProCut_Picid") {
      GoToTypedPage();
    } else if (std::find_if(std::begin(kLineEdits), std::end(kLineEdits), [&](const char16_t* edit) {
                 return name == QString::fromUtf16(edit);
               }) != std::end(kLineEdits)) {
      // Typed lines take effect when the field loses focus, so half-typed numbers do not move the
      // cut.
      ApplyEditedLines();
    }
  }
}

void CProCutWindow::EnableInput(bool enabled) {
  for (const char16_t* name :
       {u"ProCutButtonOK", u"closebtn", u"imgpanel1", u"SinglePage", u"SinglePage2", u"BookPage", u"BookPage2",
        u"ClearOutOfChoice", u"CutOutOfChoice", u"optImportALL", u"optImportSimple", u"optExportCut", u"optExportSave",
        u"sldexHor", u"sldexVer", u"verlayout1", u"verlayout2"}) {
    SetControlEnabled(name, enabled);
  }
  for (const char16_t* name : kLineEdits) SetControlEnabled(name, enabled);
  // When input opens again the buttons are not simply all enabled but follow the current position.
  SetNavigationEnabled(enabled);
  for (ImageControlEx2* preview : {m_pPreview1, m_pPreview2}) {
    if (preview == nullptr) continue;
    preview->SetEnabled(enabled);
    preview->m_nInteractive = enabled ? 1 : 0;
  }
  if (m_pBand != nullptr) m_pBand->SetVisible(enabled);
}

void CProCutWindow::StartCut() {
  // Prevents a second run from starting while one is active.
  if (IsRunActive()) return;
  // The current page's band may differ from its record, so it is stored before the records are
  // copied.
  SaveCurrentAdjustment();
  std::vector<IMG_INDEX_PATH> pages;
  std::map<std::u16string, __cutData> cuts;
  for (const int page : ScopePages()) {
    const auto i = static_cast<std::size_t>(page);
    pages.push_back(IMG_INDEX_PATH{m_files[i], m_listIndexes[i]});
    // Records are keyed by path, so if a file occurs twice the later page's record replaces the
    // earlier one and applies to both.
    cuts[m_files[i]] = m_cutData[page];
  }
  if (pages.empty()) {
    ShowMissingSelection();
    return;
  }
  // Input closes after the check for an empty selection, so the early return leaves the window
  // usable.
  EnableInput(false);
  ProCutSettings settings{Lines(), LineMode(), m_outside};
  // The job owns moved copies of the records and settings, so it does not read m_cutData or the
  // edit fields while it runs.
  StartPageRun(std::move(pages),
               [cuts = std::move(cuts), settings = std::move(settings),
                decision = m_emptyCut](const IMG_INDEX_PATH& page) -> PageResult {
                 // A bad file ends its own page, not the run.
                 try {
                   // The lookup cannot miss, since the records were filled from the same pages.
                   // Each record brings the page's own band, while the lines in settings are
                   // common to all pages.
                   return CutPicture(page.path, cuts.at(page.path), settings, *decision);
                 } catch (const std::exception& error) {
                   g_logger.LogError("[%s--%d]Pro-cut of a page failed---ErrMsg = %s", "CProCutWindow::CutPicture",
                                     __LINE__, error.what());
                   return FileProblem::kNotProcessed;
                 }
               });
}

LRESULT CProCutWindow::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  switch (uMsg) {
    case dui::WM_KEYDOWN:
      ClickPagingButtonForKey(m_pm, wParam);
      // The key may have triggered a paging button but still counts as unhandled, so it goes on to
      // its usual receiver.
      bHandled = false;
      return 0;
    case dui::WM_TIMER:
      // Other timers go on to the base class, which was constructed with timer completion.
      if (wParam != kTimerIntroduction) break;
      // A window timer repeats until it is killed, so it is stopped at its first tick.
      win::kill_timer(GetHWND(), kTimerIntroduction);
      win::post_message(GetHWND(), kMsgOpenProCutDetail, 0, 0);
      return 0;
    case kMsgOpenProCutDetail:
      ShowToolIntroductionOnce(GetHWND(), CPopProCutDialog::kFromProCut, g_nShowProCutDetail);
      return 0;
    case kMsgClipPreviewUpdate:
      // The stored band starts out different from the real one, so a first release without
      // movement passes this test; SaveCurrentAdjustment then finds the band at its slider
      // position and leaves the page unadjusted.
      if (lParam == kBandReleased && m_pBand != nullptr && wParam == reinterpret_cast<WPARAM>(m_pBand) &&
          !m_files.empty() && !RectsEqual(m_pBand->GetPos(), m_cutData[m_nCurrent].band)) {
        SaveCurrentAdjustment();
        UpdateSizeLabels();
      }
      return 0;
    case kMsgClipViewChanged:
      if (m_pPreview1 != nullptr && wParam == reinterpret_cast<WPARAM>(m_pPreview1)) OnPreviewPrepared();
      return 0;
    case kMsgBatchToolProgress:
      if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("Label_progress"))) {
        const dui::CControlUI* prefix = m_pm.FindControl(QStringLiteral("MProgressTemp"));
        label->SetText(QStringLiteral("%1%2/%3")
                           .arg(prefix != nullptr ? prefix->GetText() : QString())
                           .arg(static_cast<int>(wParam))
                           .arg(Total()));
      }
      // Leaves the switch instead of returning, so the base class receives the progress message as
      // well.
      break;
    default: break;
  }
  return CBatchDialog::HandleDialogMessage(uMsg, wParam, lParam, bHandled);
}
