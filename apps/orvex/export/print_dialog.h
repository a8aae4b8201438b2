// CDUIPrintingDialog: printer, paper, orientation, placement and copies for the page shown in
// the main window, a preview of the page on the paper, and printing on a thread of its own.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "export/print_job.h"
#include "foundation/plain_dialog.h"

class ImageControlEx2;
namespace dui {
class CComboUI;
class CEditUI;
class COptionUI;
class CContainerUI;
}  // namespace dui

// The pages the opener hands over: one path and a list of paths.
struct PrintRecord {
  std::u16string path;
  std::vector<std::u16string> files;
};

// The environment variable that names a folder for the stand-in printer, which writes each
// job as a PDF file there; the printer is listed only while it is set.
inline constexpr char kPrintFolderVariable[] = "ORVEX_PRINT_FOLDER";
inline constexpr char16_t kStandInPrinterName[] = u"Orvex PDF";

class CDUIPrintingDialog : public CPlainDialog {
 public:
  // skinFile: "PrintDialog.xml".
  explicit CDUIPrintingDialog(const QString& skinFile);
  ~CDUIPrintingDialog() override;

  void SetFileList(const PrintRecord& record);
  // Shows the dialog's notices (a message box over it unless replaced, as tests do).
  void SetNoticeHook(std::function<void(const QString& text)> notice) { m_notice = std::move(notice); }
  void Notify(dui::TNotifyUI& msg) override;
  void StartPrint();

  // The paper as chosen (millimetres in the orientation), its code and the page in pixels.
  int GetPaperCode() const { return m_nPaperCode; }
  SIZE GetPaperSize() const { return SIZE{m_nPaperWidth, m_nPaperHeight}; }
  SIZE GetPageSize() const { return m_szPage; }
  std::u16string GetPrinterName() const { return m_sPrinterName; }

 protected:
  QString GetWindowClassName() const override;
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  UINT DesktopCloseCode() const override { return dui::IDCANCEL; }

 private:
  void InitWindow();
  void LoadPrinters();
  void UpdatePaper();
  void OnClick(const QString& name);
  void OnItemSelect(const QString& name);
  void OnKillFocus(const QString& name);
  void ShowProgress(WPARAM copies, LPARAM pages);
  void FinishPrinting();
  PrintJobSettings TakeSettings() const;
  void SetEnabled(const char16_t* name, bool enabled);
  void Select(const char16_t* name);

  ImageControlEx2* m_pPreview = nullptr;
  dui::CContainerUI* m_pImagePanel = nullptr;
  int m_nFileCount = 0;
  dui::COptionUI* m_pPaperNorm = nullptr;
  dui::COptionUI* m_pPaperCustom = nullptr;
  dui::CComboUI* m_pPaperCombo = nullptr;
  dui::CEditUI* m_pPaperWidth = nullptr;
  dui::CEditUI* m_pPaperHeight = nullptr;
  dui::COptionUI* m_pLandscape = nullptr;
  dui::COptionUI* m_pPortrait = nullptr;
  dui::CEditUI* m_pCopies = nullptr;
  dui::CComboUI* m_pPrinterCombo = nullptr;
  SIZE m_szPage{};
  int m_nPaperCode = 9;
  int m_nPaperWidth = 210;
  int m_nPaperHeight = 297;
  int m_nOrientation = 0;
  int m_nAlignHor = 1;
  int m_nAlignVer = 1;
  BYTE m_nPrintScale = kPrintFit;
  int m_nCopies = 1;
  std::u16string m_sPrinterName;
  int m_nImageDpi = 96;
  PrintRecord m_record;
  std::u16string m_sRememberedPrinter;
  bool m_bPrinterFound = false;
  std::thread m_printThread;
  std::atomic<bool> m_bRunning{true};
  std::atomic<bool> m_bStop{false};
  std::atomic<int> m_nOutcome{static_cast<int>(PrintOutcome::kNothing)};
  // Written by the print thread, read after it has been joined.
  std::vector<PageFailure> m_skipped;
  std::function<void(const QString& text)> m_notice;
};
