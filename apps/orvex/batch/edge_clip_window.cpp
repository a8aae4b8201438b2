// The batch edge clipping window: start, pairs and their previews, messages and the cut.
#include "batch/edge_clip_window.h"

#include <algorithm>
#include <filesystem>
#include <set>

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
#include "foundation/conctrl_ini.h"
#include "foundation/logger.h"
#include "foundation/page_list.h"
#include "foundation/paging_buttons.h"
#include "foundation/picture_files.h"
#include "foundation/program_globals.h"
#include "foundation/program_messages.h"
#include "foundation/startup.h"
#include "foundation/text_lookup.h"
#include "imageviews/image_control_ex2.h"

namespace {

constexpr UINT_PTR kTimerIntroduction = 101;
constexpr UINT kIntroductionDelayMs = 50;
constexpr UINT_PTR kTimerCutFinished = 1123;
constexpr UINT kMsgRepaintNow = 1329;
constexpr int kDefaultMinCutSize = 100;


// The page's size from its record, or from the file's header when the record has none.
SIZE PageSize(int index, const std::u16string& path) {
  // A record counts when it still belongs to the same path and has a positive size. An index that
  // has come to stand for another file, or a record with a zero width or height, leads to reading
  // the file itself.
  if (const std::optional<ImageUnitCells> record = g_vecImageUnits.copy(static_cast<std::size_t>(index))) {
    if (record->filePath == path && record->width > 0 && record->height > 0) return {record->width, record->height};
  }
  const PictureFacts facts = ReadPictureFacts(std::filesystem::path(path));
  return {facts.width, facts.height};
}

}  // namespace

CBatchEdgeClipping::CBatchEdgeClipping(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks,
                                       ProCutHooks questions)
    : CBatchDialog(std::move(skinFile), owner, std::move(hooks), Completion::kTimer, 1, QStringLiteral("skin/")),
      m_questions(std::move(questions)) {
  // A caller may supply its own question. The default reads the window handle when the question is
  // asked, because the window need not exist yet while the constructor runs.
  if (!m_questions.confirmBaseLines) {
    m_questions.confirmBaseLines = [this](bool& dontAskAgain) { return AskBaselineChange(GetHWND(), dontAskAgain); };
  }
  // The margins are told apart by this order (outer, spine, top, bottom), so the right page lists
  // its Right edit first. Both pages name the same top and bottom edits, which makes the vertical
  // margins common to the two.
  m_left.edits = {u"EditL_Left", u"EditL_Right", u"EditVerCut_Top", u"EditVerCut_Bottom"};
  m_right.right = true;
  m_right.edits = {u"EditR_Right", u"EditR_Left", u"EditVerCut_Top", u"EditVerCut_Bottom"};
  SetFinishTimer(kTimerCutFinished);
}

QString CBatchEdgeClipping::GetWindowClassName() const { return QStringLiteral("CBatchEdgeClipping"); }

dui::CControlUI* CBatchEdgeClipping::CreateControl(const QString& className) { return CreateSharedControl(className); }

// Start.

bool CBatchEdgeClipping::FindControls() {
  m_left.hor = dui::FindControlAs<CSliderExUI>(m_pm, u"slidexHorLeft");
  m_left.ver = dui::FindControlAs<CSliderExUI>(m_pm, u"slidexVerLeft");
  m_left.panel = dui::FindControlAs<dui::CContainerUI>(m_pm, u"imgpanelLeft");
  m_right.hor = dui::FindControlAs<CSliderExUI>(m_pm, u"slidexHorRight");
  m_right.ver = dui::FindControlAs<CSliderExUI>(m_pm, u"slidexVerRight");
  m_right.panel = dui::FindControlAs<dui::CContainerUI>(m_pm, u"imgpanelRight");
  for (const ClipSide* side : {&m_left, &m_right}) {
    if (side->hor == nullptr || side->ver == nullptr || side->panel == nullptr) return false;
  }
  // CreatePreview uses both overlay layers without testing for null, so a skin that lacks one has
  // to fail here.
  return m_pm.FindControl(QStringLiteral("verlayoutLeft")) != nullptr &&
         m_pm.FindControl(QStringLiteral("verlayoutRight")) != nullptr;
}

// Builds the frame first and hands it to the preview, then ties the preview to the overlay layer
// and the panel. The preview reports with kMsgClipViewChanged, which HandleDialogMessage matches
// to a page by the preview pointer in wParam.
void CBatchEdgeClipping::CreatePreview(ClipSide& side) {
  side.band = CreateCutBand(GetHWND());
  side.band->SetBandEnabled(false);
  side.preview = CreateCutPreview(PreviewOwnerKind::kBatchEdgeClipping);
  side.preview->Add(side.band);
  side.preview->SetRubberBand(side.band);
  side.preview->SetNotify(GetHWND(), static_cast<int>(kMsgClipViewChanged));
  side.preview->SetImageInset(0);
  side.preview->m_nBandMode = 1;
  side.preview->SetHandleMask(0);
  side.preview->SetEdgeMask(0);
  const char16_t* layer = side.right ? u"verlayoutRight" : u"verlayoutLeft";
  if (auto* overlay = static_cast<CVerLayoutUIProCut*>(
          m_pm.FindControl(QString::fromUtf16(layer))->GetInterface(QLatin1String(kVerLayoutUIProCutTag)))) {
    overlay->SetImageControl(side.preview);
  }
  side.panel->Add(side.preview);
}

// Sets up in a fixed order: controls, previews, pairs, common scale, options, first pair. When the
// controls are missing it returns with no preview and no pairs, which OnOtherNotify and StartCut
// test before they do anything.
void CBatchEdgeClipping::OnWindowInit() {
  m_emptyCut = UiThreadEmptyCutDecision(GetHWND(), m_questions.askEmptyCut);
  if (!FindControls()) {
    g_logger.LogError("[%s--%d]The edge clipping skin lacks its preview controls", __func__, __LINE__);
    return;
  }
  CreatePreview(m_left);
  CreatePreview(m_right);
  for (const ClipSide* side : {&m_left, &m_right}) {
    side->hor->SetNotifyWhileDragging(true);
    side->ver->SetNotifyWhileDragging(true);
  }
  SetControlShown(u"btnPlayVideo", !TutorialLink(CPopProCutDialog::kFromEdgeClipping, g_bOverseasDevice != 0).empty());

  std::vector<IMG_INDEX_PATH> ticked;
  if (Owner() != nullptr) Owner()->GetCheckedPathIndexes(ticked, false);
  std::vector<int> indexes;
  std::map<int, std::u16string> paths;
  for (const IMG_INDEX_PATH& page : ticked) {
    indexes.push_back(page.index);
    paths[page.index] = page.path;
  }
  m_pairs = PairBookPages(indexes, [&paths](int index) { return paths[index]; });
  if (m_pairs.empty()) {
    Hooks().messageBox(TranslateText(QStringLiteral("没有找到书籍图片，请重新选择文件！")), false);
    Close(2);
    return;
  }

  m_nMinCutSize = g_conctrlIni.GetInt(u"SettingInfo", u"EdgeClippingMinLimit", kDefaultMinCutSize);
  std::vector<SIZE> sizes;
  for (const BookPage& pair : m_pairs) {
    sizes.push_back(PageSize(pair.left, pair.leftPath));
    sizes.push_back(PageSize(pair.right, pair.rightPath));
  }
  // One scale is worked out over the pages of the whole selection before anything is shown, so the
  // same value serves for the pairs turned to later. The left panel's size stands for both panels
  // here and in ShowBookPage.
  m_fDisplayScale = CommonDisplayScale(sizes, SIZE{m_left.panel->GetFixedWidth(), m_left.panel->GetFixedHeight()});
  // Each pair gets its entry now, because CutData reads the map with at(), which throws for a
  // missing key.
  for (std::size_t i = 0; i < m_pairs.size(); ++i) m_cuts[static_cast<int>(i)] = __cutDatas{};

  ApplyCutOptionGroups();
  ShowBookPage(m_pairs.front());
  UpdateCutOptionStates();
  LayoutPreviews();
  if (g_nShowEdgeClippingDetail != 0) win::set_timer(GetHWND(), kTimerIntroduction, kIntroductionDelayMs);
}

// Pairs.

void CBatchEdgeClipping::ShowBookPage(const BookPage& pair) {
  const int width = m_left.panel->GetFixedWidth();
  const int height = m_left.panel->GetFixedHeight();
  bool both = true;
  for (auto [side, path] : {std::pair{&m_left, &pair.leftPath}, std::pair{&m_right, &pair.rightPath}}) {
    side->preview->SetImageFile(*path, width, height, 0);
    const SIZE size = side->preview->GetImageSize();
    // The whole image stands in as the baseline until OnPreviewShown replaces it with the cut the
    // margins give on this page.
    side->baseline = RECT{0, 0, size.cx, size.cy};
    // A page without a picture lays nothing out and is not waited for.
    m_bLaidOut[side->right ? 1 : 0] = size.cx <= 0 || size.cy <= 0;
    both = both && !path->empty() && size.cx > 0;
  }
  for (ClipSide* side : {&m_left, &m_right}) {
    // The common scale is set when both pages have a picture, so that they meet at the spine in
    // the same proportion. With a page missing, SetScale is called for neither.
    if (both) side->preview->SetScale(m_fDisplayScale);
    side->preview->SetMode(ImageControlEx2::kModeBand);
  }
}

void CBatchEdgeClipping::LayoutPreviews() {
  for (ClipSide* side : {&m_left, &m_right}) {
    const int pw = side->panel->GetFixedWidth();
    const int ph = side->panel->GetFixedHeight();
    SIZE size = side->preview->GetShowImageSize();
    if (size.cx <= 0 || size.cy <= 0) size = SIZE{0, 0};
    // Shrinks by the tighter of the two ratios so that the proportions stay. In a panel of 400 by
    // 600, a page shown at 800 by 900 gives min(0.5, 0.67) = 0.5 and becomes 400 by 450.
    if (size.cx > pw || size.cy > ph) {
      const float reduce = std::min(static_cast<float>(pw) / size.cx, static_cast<float>(ph) / size.cy);
      size = SIZE{static_cast<LONG>(size.cx * reduce), static_cast<LONG>(size.cy * reduce)};
    }
    // Placed within the panel: the pages meet at the spine.
    const RECT panel{0, 0, pw, ph};
    const RECT place = side->right ? RightPreviewPlace(panel, size) : LeftPreviewPlace(panel, size);
    side->preview->SetFixedXY(SIZE{place.left, place.top});
    side->preview->SetFixedWidth(place.right - place.left);
    side->preview->SetFixedHeight(place.bottom - place.top);
    side->panel->NeedUpdate();
    side->preview->Invalidate();
  }
}

void CBatchEdgeClipping::ShowPageNumber(int number, int count) {
  if (dui::CControlUI* picid = m_pm.FindControl(QStringLiteral("ProCut_Picid"))) {
    picid->SetText(QString::number(number));
  }
  if (dui::CControlUI* info = m_pm.FindControl(QStringLiteral("txt_info"))) {
    info->SetText(QStringLiteral("（%1/%2）").arg(number).arg(count));
  }
}

void CBatchEdgeClipping::SetNavigationEnabled(bool enabled) {
  EnablePagingButtons(m_pm, QStringLiteral("ProCut_"), m_nCurrent, static_cast<int>(m_pairs.size()), false, enabled);
}

// The order matters. SaveCurrentFrames stores under m_nCurrent and does nothing unless both
// previews are laid out, so it has to run before the index changes and before ShowBookPage resets
// the laid-out flags. The busy flag then holds back further changes of pair until the new pages
// are shown.
void CBatchEdgeClipping::ChangePair(int pair) {
  SetNavigationEnabled(false);
  m_bNavigationBusy = true;
  SaveCurrentFrames();
  m_nCurrent = pair;
  ShowBookPage(m_pairs[static_cast<std::size_t>(pair)]);
  ShowPageNumber(pair + 1, static_cast<int>(m_pairs.size()));
  LayoutPreviews();
  UpdateSizeInfo();
  // When neither page has a picture there is no layout to wait for, so navigation opens again
  // here; otherwise OnPreviewShown opens it.
  if (Ready()) {
    SetNavigationEnabled(true);
    m_bNavigationBusy = false;
  }
}

// Works out a target index within the list and acts when it differs from the current one. With
// five pairs at index 4, the next button gives min(4, 5) = 4 and nothing is reloaded. Clicks while
// a pair is loading are dropped, not queued.
void CBatchEdgeClipping::Navigate(const QString& name) {
  const int last = static_cast<int>(m_pairs.size()) - 1;
  int target = m_nCurrent;
  if (name == u"ProCut_First") target = 0;
  if (name == u"ProCut_Preview") target = std::max(0, m_nCurrent - 1);
  if (name == u"ProCut_Nextview") target = std::min(last, m_nCurrent + 1);
  if (name == u"ProCut_Last") target = last;
  if (target != m_nCurrent && !m_bNavigationBusy) ChangePair(target);
}

// The typed number counts from 1: with five pairs, 3 leads to index 2. A number outside 1 to 5, or
// one typed while a pair is loading, is replaced by the current number.
void CBatchEdgeClipping::GoToTypedPair() {
  const dui::CControlUI* picid = m_pm.FindControl(QStringLiteral("ProCut_Picid"));
  const int typed = picid != nullptr ? LineNumber(picid->GetText().toStdU16String()) : 0;
  const int count = static_cast<int>(m_pairs.size());
  if (typed < 1 || typed > count || m_bNavigationBusy) {
    ShowPageNumber(m_nCurrent + 1, count);
    return;
  }
  if (typed - 1 != m_nCurrent) ChangePair(typed - 1);
}

// Message 1399: a preview has shown its page of the current pair.
void CBatchEdgeClipping::OnPreviewShown(ClipSide& side) {
  __cutData& data = PairData(side);
  // The displayed image: the band stands over it now, unless the mouse left margins on the preview.
  data.previewPos = side.preview->GetPos();
  m_bLaidOut[side.right ? 1 : 0] = true;
  ShowPageNumber(m_nCurrent + 1, static_cast<int>(m_pairs.size()));
  OnPreviewLaidOut(side);
  // The same margin texts give another cut on a page of another size, so the baseline is worked
  // out anew for this image.
  side.baseline = MarginsToRect(ImageRect(side), Margins(side));
  UpdateSizeInfo();
  // With two pictures, the first preview to report finds Ready() still false and the second one
  // opens navigation again.
  if (Ready()) {
    SetNavigationEnabled(true);
    m_bNavigationBusy = false;
  }
}

// Notifications and messages.

void CBatchEdgeClipping::OnClick(const QString& name) {
  if (name == u"closebtn") {
    Close(2);
  } else if (name == u"ProCutButtonOK") {
    StartCut();
  } else if (name == u"ProCut_First" || name == u"ProCut_Preview" || name == u"ProCut_Nextview" ||
             name == u"ProCut_Last") {
    Navigate(name);
  } else if (name == u"btnPlayVideo") {
    OpenTutorialLinkOrSay(GetHWND(), TutorialLink(CPopProCutDialog::kFromEdgeClipping, g_bOverseasDevice != 0));
  }
}

void CBatchEdgeClipping::OnOtherNotify(dui::TNotifyUI& msg) {
  if (msg.pSender == nullptr || m_pairs.empty() || m_left.preview == nullptr) return;
  const QString name = msg.pSender->GetName();
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_SELECTCHANGED)) {
    if (name == u"chkHorOutSide" || name == u"chkMiddleCut" || name == u"chkVerCut") {
      SwitchCutOption(name);
    } else if (name == u"ClearOutOfChoiceMiddle" || name == u"CutOutOfChoiceMiddle" || name == u"ClearOutOfChoiceVer" ||
               name == u"CutOutOfChoiceVer") {
      // These choices leave margins, sliders and frames as they are; they decide whether the spine
      // or the top and bottom margins shorten the page, which shows in the predicted size.
      UpdateSizeInfo();
    }
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_VALUECHANGED)) {
    const bool released = msg.wParam == kSliderReleased;
    // The page whose slider moved goes first and the other page second; OnSliderChanged takes the
    // new margins from the first and makes the second follow.
    if (name == u"slidexHorLeft" || name == u"slidexVerLeft") OnSliderChanged(m_left, m_right, released);
    if (name == u"slidexHorRight" || name == u"slidexVerRight") OnSliderChanged(m_right, m_left, released);
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS)) {
    if (name == u"ProCut_Picid") {
      GoToTypedPair();
      return;
    }
    // A shared edit is committed for the left page, then the right one, with one question.
    bool asked = false;
    // The top and bottom edits are in both pages' lists, so leaving EditVerCut_Top calls
    // ApplyMarginEdit twice. The asked flag lives across the two calls; if the left page's
    // question is cancelled, its baseline texts are back in the edits before the right page reads
    // them.
    for (ClipSide* side : {&m_left, &m_right}) {
      const auto& edits = side->edits;
      if (std::any_of(edits.begin(), edits.end(), [&](const char16_t* edit) { return name == QStringView(edit); })) {
        ApplyMarginEdit(*side, asked);
      }
    }
  }
}

void CBatchEdgeClipping::EnableInput(bool enabled) {
  for (const char16_t* name : {u"ProCutButtonOK",
                               u"closebtn",
                               u"imgpanelLeft",
                               u"imgpanelRight",
                               u"chkHorOutSide",
                               u"chkMiddleCut",
                               u"chkVerCut",
                               u"ClearOutOfChoiceMiddle",
                               u"CutOutOfChoiceMiddle",
                               u"ClearOutOfChoiceVer",
                               u"CutOutOfChoiceVer",
                               u"ProCut_Picid",
                               u"EditL_Left",
                               u"EditL_Right",
                               u"EditR_Left",
                               u"EditR_Right",
                               u"EditVerCut_Top",
                               u"EditVerCut_Bottom",
                               u"slidexHorLeft",
                               u"slidexVerLeft",
                               u"slidexHorRight",
                               u"slidexVerRight"}) {
    SetControlEnabled(name, enabled);
  }
  SetNavigationEnabled(enabled);
  for (ClipSide* side : {&m_left, &m_right}) {
    if (side->preview == nullptr) continue;
    side->preview->SetEnabled(enabled);
    side->preview->m_nInteractive = enabled ? 1 : 0;
    side->band->SetVisible(enabled);
  }
  // The loop above has enabled the controls of unticked options too, so the option groups and
  // thumb states are applied again on top of it.
  if (enabled) {
    ApplyCutOptionGroups();
    UpdateCutOptionStates();
  } else if (auto* bar = dui::FindControlAs<dui::CProgressUI>(m_pm, u"MProgressCtrl")) {
    bar->SetValue(0);
  }
}

void CBatchEdgeClipping::StartCut() {
  if (IsRunActive() || m_pairs.empty()) return;
  // A frame dragged on the pair shown counts as well as those of the pairs left before.
  SaveCurrentFrames();
  EdgeClipSettings settings;
  settings.leftEdits = Margins(m_left);
  settings.rightEdits = Margins(m_right);
  // A ticked option alone is not enough: its cut choice must be selected too. PredictedCut makes
  // the same test, and the two have to agree for the size label to be right.
  settings.spineCut = IsChecked(u"chkMiddleCut") && IsChecked(u"CutOutOfChoiceMiddle");
  settings.edgeCut = IsChecked(u"chkVerCut") && IsChecked(u"CutOutOfChoiceVer");
  // A page may stand in two pairs, since PairBookPages lets a waiting page pair again. The set
  // counts its file once: two pairs that share their right page give a total of 3, not 4.
  std::set<std::u16string> files;
  for (const BookPage& pair : m_pairs) files.insert({pair.leftPath, pair.rightPath});
  EnableInput(false);
  // The run works on copies of the pairs, frames and settings and not on the window's members, and
  // it shares ownership of the empty-cut decision, so that object lives as long as the task does.
  StartRun(static_cast<int>(files.size()),
           [pairs = m_pairs, cuts = m_cuts, settings = std::move(settings), decision = m_emptyCut](BatchRun& run) {
             CutBookPages(
                 pairs, cuts, settings, *decision, [&run](int done, int) { run.ReportProgress(done); },
                 [&run] { return run.StopRequested(); },
                 [&run](const std::u16string& path, const PageResult& result) {
                   if (result.outcome == PageOutcome::kDone) run.MarkPageChanged();
                   if (result.outcome == PageOutcome::kFailed) run.ReportFailure(path, result.problem);
                 });
           });
}

// Messages that end in a return do not reach the base dialog; those that break do, as the progress
// message does after its label is set.
LRESULT CBatchEdgeClipping::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  switch (uMsg) {
    case dui::WM_KEYDOWN:
      // While a pair is being shown the keys go on unhandled.
      if (m_bNavigationBusy || !ClickPagingButtonForKey(m_pm, wParam)) bHandled = false;
      return 0;
    case dui::WM_TIMER:
      if (wParam != kTimerIntroduction) break;
      win::kill_timer(GetHWND(), kTimerIntroduction);
      win::post_message(GetHWND(), kMsgOpenProCutDetail, 0, 0);
      return 0;
    case kMsgOpenProCutDetail:
      ShowToolIntroductionOnce(GetHWND(), CPopProCutDialog::kFromEdgeClipping, g_nShowEdgeClippingDetail);
      return 0;
    case kMsgRepaintNow: m_pm.Invalidate(); return 0;
    case kMsgClipPreviewUpdate:
      // Reports other than the release are ignored, so a frame is checked and recorded once the
      // drag has ended.
      if (lParam != kBandReleased) return 0;
      for (ClipSide* side : {&m_left, &m_right}) {
        if (side->band != nullptr && wParam == reinterpret_cast<WPARAM>(side->band)) OnFrameReleased(*side);
      }
      return 0;
    case kMsgClipViewChanged:
      for (ClipSide* side : {&m_left, &m_right}) {
        if (side->preview != nullptr && wParam == reinterpret_cast<WPARAM>(side->preview)) OnPreviewShown(*side);
      }
      return 0;
    case kMsgBatchToolProgress:
      if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("Label_progress"))) {
        label->SetText(QStringLiteral("%1/%2").arg(static_cast<int>(wParam)).arg(Total()));
      }
      break;
    default: break;
  }
  return CBatchDialog::HandleDialogMessage(uMsg, wParam, lParam, bHandled);
}
