// The standard-size window.
#include "batch/standard_window.h"

#include <cstdlib>
#include <filesystem>

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <dui/list.h>
#include <dui/runtime.h>

#include "batch/batch_tool_owner.h"
#include "foundation/image_files.h"
#include "foundation/program_globals.h"
#include "foundation/public_data.h"
#include "foundation/device_files.h"
#include "foundation/text_lookup.h"

namespace {

// Lets the user choose paper, resolution, fit, alignment and background, previews the result on
// one page and applies it to all ticked pages in place. A changed setting updates the members,
// then ShowPreviewPage hands them to the preview and LayoutPreview places it in the panel. OnStart
// turns the same settings into one item for each page and gives them to the pool; OnPoolItemDone
// counts the messages, and OnPoolFinished reads the outcomes and closes the window. A resolution
// of 0 means that each page keeps its own.
constexpr int kLargestMillimetres = 500;
// The custom entry is recognised by its text and not its position, so it is compared after
// translation; the list entry and the translated text must agree.
constexpr char16_t kCustomPaper[] = u"自定义";

// Swaps the byte order, as the colour value has red in its low byte and the attribute wants it
// first: 0x00FF8000 becomes "0xFF0080ff".
QString ColourAttribute(DWORD colour) {
  return QStringLiteral("0xFF%1%2%3")
      .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

}  // namespace

CStandardWindow::CStandardWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks)
    : CPoolBatchDialog(std::move(skinFile), owner, std::move(hooks)), m_navigator(m_pm, QStringLiteral("Format_")) {
  m_nDpi = CPublicData::GetScanDpi(0, g_maxCaptureWidth, 0);
  m_pagePixels = PagePixels(m_pageMm, m_nDpi);
}

QString CStandardWindow::GetWindowClassName() const { return QStringLiteral("UIStandardDialog"); }

int CStandardWindow::ComboIndex(const char16_t* name) const {
  const auto* combo = dui::FindControlAs<dui::CComboUI>(const_cast<dui::CPaintManagerUI&>(m_pm), name);
  // The -1 for a missing combo lies outside the paper table, so PaperSizeMm then keeps the current
  // size.
  return combo != nullptr ? combo->GetCurSel() : -1;
}

int CStandardWindow::DpiSetting() const {
  const dui::CControlUI* combo = m_pm.FindControl(QStringLiteral("Combo_DPI"));
  if (combo == nullptr || !combo->IsVisible()) return 0;
  // Text that is no plain number also gives 0, because toInt answers 0 when it fails.
  return combo->GetText().trimmed().toInt();
}

void CStandardWindow::OnWindowInit() {
  ShowButtonColour();
  // Stays off until a fit mode above 0 is picked in "Combo_Mate".
  SetControlEnabled(u"StandardOKButton", false);
  if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("Label_progress2"))) label->SetText(QStringLiteral(" "));
  std::vector<IMG_INDEX_PATH> pages;
  if (Owner() != nullptr) Owner()->GetCheckedPathIndexes(pages, false);
  std::vector<std::u16string> files;
  for (const IMG_INDEX_PATH& page : pages) {
    files.push_back(page.path);
    // Runs parallel to files: OnStart takes the page index from the same position as the
    // navigator's file.
    m_indexes.push_back(page.index);
  }
  CPublicData::ApplyDeviceUILimit(SkinFile().toStdU16String(), &m_pm, &g_vecDeviceUILimit);
  // Read after the device limits are applied, because DpiSetting depends on whether the combo is
  // visible.
  const int dpi = DpiSetting();
  m_nDpi = dpi != 0 ? dpi : CPublicData::GetScanDpi(0, g_maxCaptureWidth, 0);
  m_pageMm = {210, 297};
  m_pagePixels = PagePixels(m_pageMm, m_nDpi);
  if (dui::CControlUI* paper = m_pm.FindControl(QStringLiteral("PaperSize"))) {
    paper->SetText(QStringLiteral("210mm×297mm"));
  }
  // The files are moved away here, so the loop that fills m_indexes has to come before. The two
  // callbacks let the navigator renew the preview and its place in the panel.
  m_navigator.Init(
      std::move(files), PreviewOwner{PreviewOwnerKind::kStandard, nullptr}, [this] { ShowPreviewPage(); }, false,
      [this] { LayoutPreview(); });
}

void CStandardWindow::ShowButtonColour() {
  if (dui::CControlUI* button = m_pm.FindControl(QStringLiteral("Button_color"))) {
    button->SetAttribute(QStringLiteral("bkcolor"), ColourAttribute(m_background));
  }
}

void CStandardWindow::ReadPaperSettings() {
  const dui::CControlUI* papers = m_pm.FindControl(QStringLiteral("Combo_Papertype"));
  const dui::CControlUI* width = m_pm.FindControl(QStringLiteral("Edit_width"));
  const dui::CControlUI* height = m_pm.FindControl(QStringLiteral("Edit_height"));
  const bool custom = papers != nullptr && papers->GetText() == TranslateText(QString::fromUtf16(kCustomPaper));
  if (custom && width != nullptr && height != nullptr && !width->GetText().isEmpty() && !height->GetText().isEmpty()) {
    // A minus sign is dropped, so "-210" counts as 210; text that is no number becomes 0, which
    // the focus handler refuses.
    m_pageMm = {std::abs(width->GetText().trimmed().toInt()), std::abs(height->GetText().trimmed().toInt())};
    return;
  }
  m_pageMm = PaperSizeMm(ComboIndex(u"Combo_Papertype"), ComboIndex(u"Combo_PageStyle"), m_pageMm);
}

void CStandardWindow::PaperChanged() {
  m_pagePixels = PagePixels(m_pageMm, m_nDpi);
  if (dui::CControlUI* paper = m_pm.FindControl(QStringLiteral("PaperSize"))) {
    paper->SetText(QStringLiteral("%1mm×%2mm").arg(m_pageMm.cx).arg(m_pageMm.cy));
  }
  // The order matters when m_nDpi is 0: the pixels computed above are then 0 x 0, and
  // ShowPreviewPage replaces them using the file's resolution before LayoutPreview needs them.
  ShowPreviewPage();
  LayoutPreview();
}

void CStandardWindow::ShowPreviewPage() {
  ImageControlEx2* preview = m_navigator.Preview();
  const std::u16string file = m_navigator.CurrentFile();
  if (preview == nullptr || file.empty()) return;
  IMAGE_FILE_INFO info;
  GetImageInfo(&info, std::filesystem::path(file), 1);
  const int dpi = m_nDpi != 0 ? m_nDpi : info.dpi;
  // Computed again for each page shown, as two files of different resolution need different pixel
  // sizes for the same paper.
  m_pagePixels = PagePixels(m_pageMm, dpi);
  const dui::CContainerUI* panel = m_navigator.Panel();
  preview->SetPageSize(m_pagePixels.cx, m_pagePixels.cy);
  preview->SetImageFile(file, panel != nullptr ? panel->GetFixedWidth() : 0,
                        panel != nullptr ? panel->GetFixedHeight() : 0, 1);
  preview->SetPageDpi(dpi);
  preview->SetBkColor(m_background);
  preview->SetAlignHor(m_nAlignHor);
  preview->SetAlignVer(m_nAlignVer);
  preview->SetFitMode(m_nFitMode);
  preview->SetMode(ImageControlEx2::kModePageLayout);
}

void CStandardWindow::LayoutPreview() {
  ImageControlEx2* preview = m_navigator.Preview();
  const dui::CContainerUI* panel = m_navigator.Panel();
  if (preview == nullptr || panel == nullptr || preview->GetImageFile().empty()) return;
  if (m_pagePixels.cx <= 0 || m_pagePixels.cy <= 0) return;
  const int panel_w = panel->GetFixedWidth();
  const int panel_h = panel->GetFixedHeight();
  SIZE shown = m_pagePixels;
  // Only a page larger than the panel is scaled; a smaller one is shown at its own size.
  if (shown.cx > panel_w || shown.cy > panel_h) {
    const float scale =
        std::min(static_cast<float>(panel_w) / m_pagePixels.cx, static_cast<float>(panel_h) / m_pagePixels.cy);
    shown = {static_cast<LONG>(m_pagePixels.cx * scale), static_cast<LONG>(m_pagePixels.cy * scale)};
  }
  // The page is centred with a small margin: a 2000 x 4000 page in an 800 x 1000 panel is shown as
  // 500 x 1000, placed at 150, 2 and given 498 x 996.
  preview->SetFixedXY(
      SIZE{static_cast<LONG>((panel_w - shown.cx) * 0.5), static_cast<LONG>((panel_h - shown.cy) * 0.5 + 2)});
  preview->SetFixedWidth(shown.cx - 2);
  preview->SetFixedHeight(shown.cy - 4);
  preview->Invalidate();
}

void CStandardWindow::ChooseColour() {
  // The chooser works on a copy, so a cancelled choice leaves the background as it was.
  DWORD colour = m_background;
  if (!Hooks().chooseColour || !Hooks().chooseColour(colour)) return;
  m_background = colour;
  ShowButtonColour();
  ShowPreviewPage();
  LayoutPreview();
}

void CStandardWindow::OnClick(const QString& name) {
  // The navigator gets the click first, and a click it handles goes no further.
  if (m_navigator.OnClick(name)) return;
  if (name == u"Button_color") ChooseColour();
  if (name == u"StandardOKButton") OnStart();
  if (name == u"closebtn") Close(2);
}

void CStandardWindow::OnOtherNotify(dui::TNotifyUI& msg) {
  const QString name = msg.pSender != nullptr ? msg.pSender->GetName() : QString();
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_DROPDOWN) && name == u"Combo_color") {
    // The colour chooser takes the list's place: its one row would drop down after the choice.
    if (auto* combo = dynamic_cast<dui::CComboUI*>(msg.pSender)) combo->CloseDropDown();
    ChooseColour();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS)) {
    if (m_navigator.OnKillFocus(name)) return;
    if (name != u"Edit_width" && name != u"Edit_height") return;
    // Kept because ReadPaperSettings overwrites m_pageMm before the range is checked. With 210 x
    // 297 set, a width of 600 is refused and both fields show 210 and 297 again.
    const SIZE remembered = m_pageMm;
    ReadPaperSettings();
    if (m_pageMm.cx < 1 || m_pageMm.cx > kLargestMillimetres || m_pageMm.cy < 1 || m_pageMm.cy > kLargestMillimetres) {
      m_pageMm = remembered;
      if (dui::CControlUI* width = m_pm.FindControl(QStringLiteral("Edit_width")))
        width->SetText(QString::number(m_pageMm.cx));
      if (dui::CControlUI* height = m_pm.FindControl(QStringLiteral("Edit_height")))
        height->SetText(QString::number(m_pageMm.cy));
    }
    PaperChanged();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_ITEMSELECT)) {
    if (name == u"Combo_Papertype") {
      const dui::CControlUI* papers = m_pm.FindControl(name);
      const bool custom = papers != nullptr && papers->GetText() == TranslateText(QString::fromUtf16(kCustomPaper));
      // The size fields and the page style exclude each other: a custom paper gets its orientation
      // from the typed width and height.
      SetControlShown(u"ver_custome", custom);
      SetControlShown(u"horPageStyle", !custom);
    }
    if (name == u"Combo_Papertype" || name == u"Combo_PageStyle") {
      ReadPaperSettings();
      PaperChanged();
      return;
    }
    if (name == u"Combo_DPI") {
      // May become 0, and ShowPreviewPage then goes by the resolution of the file shown.
      m_nDpi = DpiSetting();
      PaperChanged();
      return;
    }
    if (name == u"Combo_align_hor") m_nAlignHor = ComboIndex(u"Combo_align_hor");
    if (name == u"Combo_align_ver") m_nAlignVer = ComboIndex(u"Combo_align_ver");
    if (name == u"Combo_Mate") {
      m_nFitMode = ComboIndex(u"Combo_Mate");
      // The position in the list is used directly as the fit mode, and 0 stands for no choice;
      // OnStart refuses it as well.
      SetControlEnabled(u"StandardOKButton", m_nFitMode > 0);
    }
    ShowPreviewPage();
    LayoutPreview();
  }
}

// The close button is switched off along with the settings, so the window cannot be closed by it
// while pages are being rewritten.
void CStandardWindow::EnableInput(bool enabled) {
  for (const char16_t* name :
       {u"StandardOKButton", u"closebtn", u"Combo_Papertype", u"Edit_width", u"Edit_height", u"Combo_DPI",
        u"Combo_color", u"Button_color", u"Combo_align_hor", u"Combo_align_ver", u"Combo_Mate"}) {
    SetControlEnabled(name, enabled);
  }
  m_navigator.SetPagingEnabled(enabled);
}

void CStandardWindow::OnStart() {
  if (m_pool.IsRunning() || m_nFitMode == 0) return;
  const int count = m_navigator.Count();
  if (count == 0) {
    ShowMissingSelection();
    return;
  }
  EnableInput(false);
  const int dpi = DpiSetting();
  // Read again so that the run uses what the controls hold now and not what the last notification
  // left.
  ReadPaperSettings();
  m_items.clear();
  for (int i = 0; i < count; ++i) {
    // target stays empty, which makes the pool step rewrite the page file itself. m_items shares
    // ownership, as OnPoolFinished still reads the outcomes after the run.
    auto item = std::make_shared<__ThreadParam>();
    item->source = m_navigator.File(i);
    IMAGE_FILE_INFO info;
    GetImageInfo(&info, std::filesystem::path(item->source), 1);
    item->sourceDpi = info.dpi;
    // Without a chosen resolution the pixels follow each file: a width of 210 mm is 2480 pixels at
    // 300 dpi and 1653 at 200.
    const SIZE pixels = PagePixels(m_pageMm, dpi != 0 ? dpi : info.dpi);
    item->pageWidth = pixels.cx;
    item->pageHeight = pixels.cy;
    item->fitMode = static_cast<std::uint8_t>(m_nFitMode);
    item->alignHor = static_cast<std::uint8_t>(m_nAlignHor);
    item->alignVer = static_cast<std::uint8_t>(m_nAlignVer);
    item->background = m_background;
    item->targetDpi = dpi;
    item->pageIndex = m_indexes[static_cast<std::size_t>(i)];
    m_items.push_back(std::move(item));
  }
  // Set back before the pool starts, since each finished item raises it.
  m_nDone = 0;
  m_pool.Start<__ThreadParam>(m_items, kShareCount, GetHWND(), BatchStandardCallBack);
}

void CStandardWindow::OnPoolFinished(bool stopped) {
  std::vector<PageFailure> failures;
  bool incomplete = stopped;
  for (const auto& item : m_items) {
    // One finished page is enough, so the change is recorded even when the run is stopped or other
    // pages fail.
    if (item->outcome == __ThreadParam::kDone) m_bPagesChanged = true;
    // An item still pending counts as a failure and also makes the run incomplete; a stopped one
    // is not listed as a failure.
    if (item->outcome == __ThreadParam::kFailed || item->outcome == __ThreadParam::kPending) {
      failures.push_back({item->source, item->problem});
    }
    incomplete = incomplete || item->outcome == __ThreadParam::kPending;
  }
  ShowFailureBox(failures);
  // Done is said only when every page worked.
  Close(incomplete || !failures.empty() ? 2 : 1);
}

void CStandardWindow::OnPoolItemDone(void*) {
  // Counts messages in the order they arrive, whichever item they belong to, so the label shows
  // how many are through, such as 3/10, and not which page.
  ++m_nDone;
  dui::CControlUI* label = m_pm.FindControl(QStringLiteral("Label_progress2"));
  if (label == nullptr) return;
  const dui::CControlUI* prefix = m_pm.FindControl(QStringLiteral("Label_progress1"));
  label->SetText(QStringLiteral("%1%2/%3")
                     .arg(prefix != nullptr ? prefix->GetText() : QString())
                     .arg(m_nDone)
                     .arg(static_cast<int>(m_items.size())));
}
