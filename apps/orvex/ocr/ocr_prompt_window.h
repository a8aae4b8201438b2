// The OCR options window, shown modally before a recognition is queued: languages (a favourite or
// any ticked in a letter-grouped tree), output type, process type, PDF picture quality and paper.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "foundation/plain_dialog.h"
#include "ocr/main_task.h"
#include "ocr/ocr_favourites.h"

namespace dui {
class CTreeNodeUI;
class CTreeViewUI;
}  // namespace dui

// What the options window asks of the main window.
struct OcrPromptHost {
  // The main window's OCR start, called while the window is destroyed after OK.
  std::function<void(int nPaperWidth, int nPaperHeight, int bQuick, int bSort)> start_ocr;
  // Clears the main window's panel-origin value.
  std::function<void()> clear_panel_origin;
};

// The PDF picture quality last chosen, kept for the next opening.
extern int OcrPromptPdfQuality;

class COcrPromptWindowBefore : public CPlainDialog {
 public:
  COcrPromptWindowBefore(QString skinFile, OcrPromptHost host, int bQuick);
  void SetExportTypes(std::vector<OCR_Export_Type> types);

  int PaperWidth() const { return m_nPaperWidth; }
  int PaperHeight() const { return m_nPaperHeight; }
  int SortFlag() const { return m_nSort; }
  const std::u16string& CurrentSelection() const { return m_strSelection; }
  const OcrFavourites& Favourites() const { return m_favourites; }

 protected:
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  void Notify(dui::TNotifyUI& msg) override;
  QString GetWindowClassName() const override;

 private:
  // Window init (ocr_prompt_window.cpp).
  void OnWindowInit();
  void LoadFavourites();
  void ShowSelection();
  void InitPdfQuality();
  void InitExportTypes();
  void SaveFavourites();
  void OnOk();

  // The language tree (ocr_prompt_tree.cpp).
  void BuildLanguageTree();
  void EnableTree(bool enable);
  void CollectTickedLanguages();
  std::vector<std::u16string> TickedLanguages() const;
  void ScrollToLetter(int letter);

  // Notifications (ocr_prompt_window_controls.cpp).
  void OnFavouriteClicked(int k);
  void OnOtherClicked();
  void OnExportTypeSelected();
  void OnSearchFocus(bool focused);
  void OnSearchTextChanged();
  void OnQualityEditLeft();

  void SetVisible(const char16_t* name, bool visible);
  int ComboSelection(const char16_t* name) const;
  QString SelectedComboItemName(const char16_t* name) const;

  OcrPromptHost m_host;
  const int m_bQuick;
  std::vector<OCR_Export_Type> m_exportTypes;
  int m_nSelectedFavourite = 1;
  int m_nDisplayColumn = 1;
  std::u16string m_strLanguageCode;
  OcrFavourites m_favourites;
  std::u16string m_strSelection;
  dui::CTreeViewUI* m_pTree = nullptr;
  std::array<dui::CTreeNodeUI*, 27> m_letterNodes{};
  int m_nLetterToScroll = 0;
  int m_nLetterScrolled = 0;
  int m_bCancelled = 1;
  int m_nPaperHeight = 0;
  int m_nPaperWidth = 0;
  int m_nSort = 0;
  // True while edtSearch shows its placeholder rather than typed text.
  bool m_bSearchPlaceholder = true;
};
