// The print dialog: paper and placement choices, the page preview, and the print thread whose
// progress comes back as posted messages.
#include "export/print_dialog.h"

#include <QPrinterInfo>
#include <cstdlib>

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/edit.h>
#include <dui/find_control.h>
#include <dui/list.h>
#include <win/messages.h>

#include "export/preview_page_fit.h"
#include "export/print_paper.h"
#include "foundation/conctrl_ini.h"
#include "foundation/device_files.h"
#include "foundation/image_files.h"
#include "foundation/message_box.h"
#include "foundation/program_messages.h"
#include "foundation/public_data.h"
#include "foundation/text_lookup.h"
#include "imageviews/image_control_ex2.h"

namespace {

// Files left out that the notice names.
constexpr std::size_t kSkippedShown = 10;

constexpr char16_t kPrinterSection[] = u"InitPrinterInformation";
constexpr char16_t kPrinterKey[] = u"Printer_SelectedItem";
// The window thread looks at m_bRunning at this interval, so the dialog can stay open for about
// half a second after the last page.
constexpr UINT kPrintPollMs = 500;

// Two 16-bit numbers in one message parameter.
std::uintptr_t pack(int low, int high) {
  // The low number takes bits 0 to 15 and the high one bits 16 to 31: page 3 of 12 becomes
  // 0x000C0003. Counts above 65535 lose their upper bits. The cast comes before the shift so that
  // a high number from 0x8000 up does not overflow an int.
  return (static_cast<std::uintptr_t>(high & 0xFFFF) << 16) | static_cast<std::uintptr_t>(low & 0xFFFF);
}
int low_of(std::uintptr_t value) { return static_cast<int>(value & 0xFFFF); }
int high_of(std::uintptr_t value) { return static_cast<int>((value >> 16) & 0xFFFF); }

// A missing control reads as 0. For the copies field that means no printing, since PrintProcess
// returns kNothing below 1.
int read_number(const dui::CControlUI* control) {
  return control != nullptr ? ParseProfileInt(control->GetText().toStdString()) : 0;
}

// Unset and empty count the same: no folder. The variable is read anew on each call, once when the
// printers are listed and again when the settings are taken.
std::optional<std::filesystem::path> stand_in_folder() {
  const char* folder = std::getenv(kPrintFolderVariable);
  if (folder == nullptr || *folder == '\0') return std::nullopt;
  return std::filesystem::path(folder);
}

}  // namespace

CDUIPrintingDialog::CDUIPrintingDialog(const QString& skinFile)
    : CPlainDialog(QStringLiteral("skin/Language_Other/"), skinFile) {}

// The print thread uses members of this object, so it has to be joined before they go; destroying
// a joinable std::thread would also end the program. PrintProcess looks at m_bStop between pages
// and while waiting, so closing can block until the page being drawn is finished.
CDUIPrintingDialog::~CDUIPrintingDialog() {
  if (GetHWND() != nullptr) win::kill_timer(GetHWND(), kTimerPrintFinished);
  m_bStop = true;
  if (m_printThread.joinable()) m_printThread.join();
}

QString CDUIPrintingDialog::GetWindowClassName() const { return QStringLiteral("UIPrintDialog"); }

// Call this before the window is initialised: InitWindow takes the preview page and its dpi from
// the record.
void CDUIPrintingDialog::SetFileList(const PrintRecord& record) { m_record = record; }

void CDUIPrintingDialog::SetEnabled(const char16_t* name, bool enabled) {
  if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(name))) control->SetEnabled(enabled);
}

void CDUIPrintingDialog::Select(const char16_t* name) {
  if (auto* option = dui::FindControlAs<dui::COptionUI>(m_pm, QString::fromUtf16(name))) option->Selected(true);
}

void CDUIPrintingDialog::Notify(dui::TNotifyUI& msg) {
  // A message without a sender gets an empty name, which matches none of the names the handlers
  // compare with.
  const QString name = msg.pSender != nullptr ? msg.pSender->GetName() : QString();
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    InitWindow();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK)) {
    OnClick(name);
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_ITEMSELECT)) {
    OnItemSelect(name);
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS)) {
    OnKillFocus(name);
  }
}

// The order matters: control pointers first, then the default choices, then the printers and the
// preview, and UpdatePaper last because it uses all of these.
void CDUIPrintingDialog::InitWindow() {
  m_pPaperNorm = dui::FindControlAs<dui::COptionUI>(m_pm, u"PaperSize_Norm1");
  m_pPaperCustom = dui::FindControlAs<dui::COptionUI>(m_pm, u"PaperSize_Custom1");
  m_pPaperCombo = dui::FindControlAs<dui::CComboUI>(m_pm, u"Combo_PaperSizeNorm");
  m_pPaperWidth = dui::FindControlAs<dui::CEditUI>(m_pm, u"Edit_Paper_Width");
  m_pPaperHeight = dui::FindControlAs<dui::CEditUI>(m_pm, u"Edit_Paper_Height");
  m_pLandscape = dui::FindControlAs<dui::COptionUI>(m_pm, u"Paper_Hor1");
  m_pPortrait = dui::FindControlAs<dui::COptionUI>(m_pm, u"Paper_Ver1");
  m_pCopies = dui::FindControlAs<dui::CEditUI>(m_pm, u"Edit_PrintNum");
  m_pPrinterCombo = dui::FindControlAs<dui::CComboUI>(m_pm, u"Combo_Printer");
  m_pImagePanel = dui::FindControlAs<dui::CContainerUI>(m_pm, u"imgpanel");
  for (const char16_t* label : {u"Label_progress1", u"Label_progress2"}) {
    if (dui::CControlUI* control = m_pm.FindControl(QString::fromUtf16(label))) control->SetText(QStringLiteral(" "));
  }
  SetEnabled(u"Edit_Paper_Width", false);
  SetEnabled(u"Edit_Paper_Height", false);
  SetEnabled(u"Combo_PaperSizeNorm", true);
  m_nFileCount = static_cast<int>(m_record.files.size());

  Select(u"PaperSize_Norm1");
  Select(u"Paper_Ver1");
  // A4 upright, centred both ways and scaled to fit. Without a page to show, UpdatePaper is not
  // called below and these values stand until the user changes a choice.
  m_nPaperWidth = 210;
  m_nPaperHeight = 297;
  m_nOrientation = 0;
  m_nAlignHor = 1;
  m_nAlignVer = 1;
  m_nPrintScale = kPrintFit;
  m_nCopies = 1;

  LoadPrinters();

  m_pPreview = new ImageControlEx2(PreviewOwner{PreviewOwnerKind::kPrintingDialog, nullptr});
  // The preview floats because UpdatePaper places it by coordinates to centre it in the panel.
  m_pPreview->SetFloat(true);
  m_pPreview->SetFixedXY(SIZE{20, 0});
  if (m_pImagePanel != nullptr) m_pImagePanel->Add(m_pPreview);

  // The list wins over the single path, as in PrintProcess, so the preview shows the first listed
  // page.
  if (m_nFileCount > 0) m_record.path = m_record.files.front();
  if (!m_record.path.empty() && m_pImagePanel != nullptr) {
    m_pPreview->SetImageFile(m_record.path, m_pImagePanel->GetFixedWidth(), m_pImagePanel->GetFixedHeight(), 0);
    // The dpi has to be settled before UpdatePaper, which turns millimetres into pixels with it;
    // an unreadable or non-positive value falls back to the default, as print_page does.
    if (!GetMyExifInfo(std::filesystem::path(m_record.path), &m_nImageDpi) || m_nImageDpi < 1) {
      m_nImageDpi = kDefaultImageDpi;
    }
    UpdatePaper();
  }
  CPublicData::ApplyDeviceUILimit(SkinFile().toStdU16String(), &m_pm, &g_vecDeviceUILimit);
}

void CDUIPrintingDialog::LoadPrinters() {
  m_sRememberedPrinter = g_conctrlIni.GetString(kPrinterSection, kPrinterKey, u"");
  QStringList names = QPrinterInfo::availablePrinterNames();
  if (stand_in_folder()) names.append(QString::fromUtf16(kStandInPrinterName));
  if (names.isEmpty() || m_pPrinterCombo == nullptr) {
    // With nothing to print on, only the button is turned off; paper and preview can still be
    // tried out.
    SetEnabled(u"PrintBtn", false);
    // Without a printer the dialog says why it cannot print.
    if (dui::CControlUI* note = m_pm.FindControl(QStringLiteral("Label_NoPrinter"))) note->SetVisible(true);
    return;
  }
  m_bPrinterFound = false;
  for (auto it = names.crbegin(); it != names.crend(); ++it) {
    auto* item = new dui::CListLabelElementUI();
    item->SetText(*it);
    item->SetToolTip(*it);
    m_pPrinterCombo->Add(item);
    if (it->toStdU16String() == m_sRememberedPrinter) {
      m_pPrinterCombo->SelectItem(m_pPrinterCombo->GetCount() - 1, false, false);
      m_bPrinterFound = true;
    }
  }
  if (!m_bPrinterFound) m_pPrinterCombo->SelectItem(0, false, false);
  // Taken from the combo and not from the remembered name, so that it names a printer that is
  // listed now.
  m_sPrinterName = m_pPrinterCombo->GetText().toStdU16String();
}

// Works out the paper in millimetres, turns it into pixels and hands page and placement to the
// preview. Handlers store their choice first and then call this. If neither or both of the paper
// options are selected, the previous size is kept.
void CDUIPrintingDialog::UpdatePaper() {
  const bool landscape = m_nOrientation == 1;
  const bool norm = m_pPaperNorm != nullptr && m_pPaperNorm->IsSelected();
  const bool custom = m_pPaperCustom != nullptr && m_pPaperCustom->IsSelected();
  if (norm && !custom && m_pPaperCombo != nullptr) {
    // A paper name that is not found leaves code and size as they were.
    if (const auto paper = LookUpPaper(m_pPaperCombo->GetText().toStdU16String(), landscape)) {
      m_nPaperCode = paper->code;
      m_nPaperWidth = paper->widthMm;
      m_nPaperHeight = paper->heightMm;
    }
  } else if (custom && !norm) {
    const SIZE size = CustomPaperSize(read_number(m_pPaperWidth), read_number(m_pPaperHeight), landscape);
    m_nPaperWidth = size.cx;
    m_nPaperHeight = size.cy;
  }
  // The page is measured at the image's own dpi, so that page and picture share one pixel scale in
  // the preview.
  m_szPage = SIZE{PaperPixels(m_nPaperWidth, m_nImageDpi), PaperPixels(m_nPaperHeight, m_nImageDpi)};
  if (m_pPreview == nullptr || m_pImagePanel == nullptr) return;
  m_pPreview->SetPageSize(m_szPage.cx, m_szPage.cy);
  m_pPreview->SetPageDpi(m_nImageDpi);
  m_pPreview->SetAlignHor(m_nAlignHor);
  m_pPreview->SetAlignVer(m_nAlignVer);
  m_pPreview->SetFitMode(m_nPrintScale);
  m_pPreview->SetMode(ImageControlEx2::kModePrintLayout);
  // The page settings are already stored in the preview by now; only sizing and redrawing need an
  // image.
  if (m_pPreview->GetImageFile().empty()) return;
  const int panel_w = m_pImagePanel->GetFixedWidth();
  const int panel_h = m_pImagePanel->GetFixedHeight();
  // A page of 800 x 1600 in a panel of 400 x 400 is scaled by 0.25 to 200 x 400 and placed at
  // (100, 0).
  const SIZE shown = FitPreviewSize(m_szPage, SIZE{panel_w, panel_h});
  m_pPreview->SetFixedXY(SIZE{(panel_w - shown.cx) / 2, (panel_h - shown.cy) / 2});
  m_pPreview->SetFixedWidth(shown.cx);
  m_pPreview->SetFixedHeight(shown.cy);
  m_pImagePanel->NeedUpdate();
  m_pPreview->Invalidate();
}

// Each paper and orientation choice answers to two control names, and both select the option
// ending in 1. That has to happen before UpdatePaper, which reads the paper options' selected
// state.
void CDUIPrintingDialog::OnClick(const QString& name) {
  if (name == u"closebtn" || name == u"PrintCancel") {
    Close(2);
  } else if (name == u"PrintBtn") {
    StartPrint();
  } else if (name == u"PaperSize_Norm1" || name == u"PaperSize_Norm2") {
    Select(u"PaperSize_Norm1");
    SetEnabled(u"Edit_Paper_Width", false);
    SetEnabled(u"Edit_Paper_Height", false);
    SetEnabled(u"Combo_PaperSizeNorm", true);
    UpdatePaper();
  } else if (name == u"PaperSize_Custom1" || name == u"PaperSize_Custom2") {
    Select(u"PaperSize_Custom1");
    SetEnabled(u"Edit_Paper_Width", true);
    SetEnabled(u"Edit_Paper_Height", true);
    SetEnabled(u"Combo_PaperSizeNorm", false);
    UpdatePaper();
  } else if (name == u"Paper_Ver1" || name == u"Paper_Ver2") {
    Select(u"Paper_Ver1");
    m_nOrientation = 0;
    UpdatePaper();
  } else if (name == u"Paper_Hor1" || name == u"Paper_Hor2") {
    Select(u"Paper_Hor1");
    m_nOrientation = 1;
    UpdatePaper();
  }
}

void CDUIPrintingDialog::OnItemSelect(const QString& name) {
  auto* combo = dui::FindControlAs<dui::CComboUI>(m_pm, name);
  if (combo == nullptr) return;
  if (name == u"Combo_Printer") {
    m_sPrinterName = combo->GetText().toStdU16String();
    // Saved at once, so that LoadPrinters of the next dialog finds it even if nothing is printed.
    g_conctrlIni.SetString(kPrinterSection, kPrinterKey, m_sPrinterName);
    return;
  }
  // List positions are used directly as values: position 0 is the near edge, 1 the middle and 2
  // the far edge in print_job.cpp, and the scale position is compared with the kPrint constants.
  // Reordering the skin's entries changes what is printed.
  if (name == u"Combo_AlignHor") m_nAlignHor = combo->GetCurSel();
  if (name == u"Combo_AlignVer") m_nAlignVer = combo->GetCurSel();
  if (name == u"Combo_PrintScale") m_nPrintScale = static_cast<BYTE>(combo->GetCurSel());
  if (name == u"Combo_AlignHor" || name == u"Combo_AlignVer" || name == u"Combo_PrintScale" ||
      name == u"Combo_PaperSizeNorm") {
    UpdatePaper();
  }
}

void CDUIPrintingDialog::OnKillFocus(const QString& name) {
  if (name == u"Edit_PrintNum") {
    m_nCopies = read_number(m_pCopies);
  } else if (name == u"Edit_Paper_Width" || name == u"Edit_Paper_Height") {
    dui::CEditUI* edit = name == u"Edit_Paper_Width" ? m_pPaperWidth : m_pPaperHeight;
    if (edit == nullptr) return;
    // The limited value goes back into the field before UpdatePaper, which reads the fields again;
    // the user sees the size that is really used.
    edit->SetText(QString::number(LimitCustomPaperSide(read_number(edit))));
    UpdatePaper();
  }
}

// Copies all choices into one value, so that the print thread reads neither controls nor m_record.
PrintJobSettings CDUIPrintingDialog::TakeSettings() const {
  PrintJobSettings settings;
  settings.printerName = m_pPrinterCombo != nullptr ? m_pPrinterCombo->GetText().toStdU16String() : m_sPrinterName;
  // A folder set here is what makes configure write PDF files; for a real printer it stays empty.
  if (settings.printerName == kStandInPrinterName) settings.outputFolder = stand_in_folder().value_or("");
  // Read from the field itself, so the count does not depend on the field having lost focus.
  settings.copies = read_number(m_pCopies);
  settings.paperCode = m_nPaperCode;
  settings.paperWidthMm = m_nPaperWidth;
  settings.paperHeightMm = m_nPaperHeight;
  settings.orientation = m_nOrientation;
  settings.imageDpi = m_nImageDpi;
  settings.printScale = m_nPrintScale;
  settings.alignHor = m_nAlignHor;
  settings.alignVer = m_nAlignVer;
  settings.path = m_record.path;
  settings.files = m_record.files;
  return settings;
}

void CDUIPrintingDialog::StartPrint() {
  // The thread stays joinable until FinishPrinting joins it, even when its work is over. This
  // allows one print at a time and keeps the assignment below from replacing a joinable thread,
  // which would end the program.
  if (m_printThread.joinable()) return;
  const PrintJobSettings settings = TakeSettings();
  // Nothing turns these on again, because FinishPrinting ends by closing the dialog.
  SetEnabled(u"PrintBtn", false);
  SetEnabled(u"closebtn", false);
  SetEnabled(u"PrintCancel", false);
  win::set_timer(GetHWND(), kTimerPrintFinished, kPrintPollMs);
  const HWND window = GetHWND();
  // Set before the thread starts: set afterwards, it could overwrite the thread's false, and the
  // timer would never see the end.
  m_bRunning = true;
  m_skipped.clear();
  m_printThread = std::thread([this, settings, window] {
    const PrintOutcome outcome = PrintProcess(
        settings, m_bStop,
        [window](int copy, int copies, int page, int pages) {
          // Posted, so that the labels are changed on the window's thread and not on this one.
          win::post_message(window, kMsgPrintProgress, pack(copy, copies), static_cast<LPARAM>(pack(page, pages)));
        },
        &m_skipped);
    // The outcome is stored before m_bRunning turns false, so whoever sees false also finds the
    // final outcome.
    m_nOutcome = static_cast<int>(outcome);
    m_bRunning = false;
  });
}

// Copies 1 of 3 and pages 4 of 10 show as "1/3" and "4/10", each after the text of its prefix
// control. The prefix is kept in a control of its own so that repeated messages do not pile it up
// in the label.
void CDUIPrintingDialog::ShowProgress(WPARAM copies, LPARAM pages) {
  const struct {
    const char16_t *label, *prefix;
    int done, total;
  } lines[] = {{u"Label_progress1", u"Label_progress1Temp", low_of(copies), high_of(copies)},
               {u"Label_progress2", u"Label_progress2Temp", low_of(static_cast<std::uintptr_t>(pages)),
                high_of(static_cast<std::uintptr_t>(pages))}};
  for (const auto& line : lines) {
    dui::CControlUI* label = m_pm.FindControl(QString::fromUtf16(line.label));
    dui::CControlUI* prefix = m_pm.FindControl(QString::fromUtf16(line.prefix));
    if (label == nullptr) continue;
    const QString lead = prefix != nullptr ? prefix->GetText() : QString();
    label->SetText(lead + QStringLiteral("%1/%2").arg(line.done).arg(line.total));
  }
}

void CDUIPrintingDialog::FinishPrinting() {
  // Stopped first, so that a tick handled while a notice is open cannot lead in here again.
  win::kill_timer(GetHWND(), kTimerPrintFinished);
  // Joining is what makes m_skipped, a plain vector filled by the thread, ready to be read.
  if (m_printThread.joinable()) m_printThread.join();
  const auto outcome = static_cast<PrintOutcome>(m_nOutcome.load());
  // The notice below may still follow this one, since files are sorted out before the printer is
  // opened.
  if (outcome == PrintOutcome::kNotStarted) {
    DuiMessageBox(GetHWND(), TranslateText(QStringLiteral("打印机驱动错误")), TranslateText(QStringLiteral("错误")), 0,
                  0, 0);
  }
  // Files left out are named with their reasons; the end of printing is said only when every
  // file was printed.
  if (!m_skipped.empty()) {
    const QString heading = outcome == PrintOutcome::kNoPrintables ? QStringLiteral("没有可以打印的文件：")
                                                                   : QStringLiteral("以下文件没有打印：");
    const QString text = TranslateText(heading) + u'\n' + FailureLines(m_skipped, kSkippedShown);
    if (m_notice) {
      m_notice(text);
    } else {
      DuiMessageBox(GetHWND(), text, QString(), 0, 0, 0);
    }
  }
  // Code 1 needs both a finished run and no file left out; a cancelled dialog closes with 2 as
  // well.
  Close(outcome == PrintOutcome::kPrinted && m_skipped.empty() ? 1 : 2);
}

LRESULT CDUIPrintingDialog::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg == dui::WM_TIMER && wParam == kTimerPrintFinished) {
    // Ticks while pages are still printing do nothing.
    if (!m_bRunning) FinishPrinting();
    return 0;
  }
  if (uMsg == kMsgPrintProgress) {
    ShowProgress(wParam, lParam);
    return 0;
  }
  if (uMsg == kMsgSetProgressBar) {
    m_pm.Invalidate();
    return 0;
  }
  // Messages not dealt with above are handed on as unhandled.
  bHandled = false;
  return 0;
}
