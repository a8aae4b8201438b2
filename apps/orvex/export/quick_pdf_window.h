// CQuickPdfWindow: the ticked JPEG pages as PDF without recognition, all into one file or one
// single-page file per image, with a preview of each page on the chosen paper.
#pragma once

#include <string>
#include <vector>

#include "export/export_window.h"
#include "export/pdf_create_data.h"

class IExportWindowOwner;
class ImageControlEx2;
namespace dui {
class CContainerUI;
class COptionUI;
}  // namespace dui

class CQuickPdfWindow : public CExportWindow {
 public:
  // skinFile: "QuickPDFDialog.xml". Hooks left empty use the program's choosers and message box.
  CQuickPdfWindow(const QString& skinFile, IExportWindowOwner* owner, ExportWindowHooks hooks = {});

  void Notify(dui::TNotifyUI& msg) override;
  // Shows page index (0-based) on the chosen paper; nothing without pages.
  void SelectImage(int index);
  // 1: the inputs work; 0: exporting, the progress shows.
  void EnableInput(int flag);
  void SetProgress(int value) override;

  int GetCurrentPage() const { return m_nCurrentPage; }
  int GetExportMode() const { return m_nExportMode; }
  // The paper in millimetres (0 x 0: each page takes its image's size) and the preview page.
  SIZE GetPaperSize() const { return m_szPaperMm; }
  SIZE GetPreviewPageSize() const { return m_szPreviewPage; }
  int GetPlacementMode() const { return m_nPlacementMode; }
  // The number of pool shares of the running per-image export.
  std::size_t GetShareCount() const { return m_run.ShareCount(); }

 protected:
  QString GetWindowClassName() const override;
  void OnItemDone(WPARAM item) override;
  void ShowFailure(const QString& text) override;

 private:
  void OnWindowInit();
  void OnClick(const QString& name);
  void OnSelectChanged(dui::CControlUI* sender);
  void OnPageNumberEntered();
  void ShowPreview();
  SIZE GetPreviewSize() const;
  void EnableOptionGroups(bool enable);
  int SelectedCompression();
  bool IsPdfA() const;

  void OnStart();
  void ExportToOnePdf();
  void ExportEachToPdf();
  void StartWriteThread();

  int m_nExportMode = 0;
  int m_nPageCount = 0;
  dui::CContainerUI* m_pImagePanel = nullptr;
  ImageControlEx2* m_pPreview = nullptr;
  dui::COptionUI* m_pSetPageSize = nullptr;
  dui::COptionUI* m_pPdfFormat = nullptr;
  SIZE m_szImage{};
  int m_nImageDpi = 0;
  std::vector<std::u16string> m_files;
  int m_nCurrentPage = 0;
  SIZE m_szPreviewPage{};
  int m_nPlacementMode = 2;
  SIZE m_szPaperMm{};
  int m_nProgress = 0;
  // The items of the per-image export.
  std::vector<PDF_CREATE_DATA> m_items;
};
