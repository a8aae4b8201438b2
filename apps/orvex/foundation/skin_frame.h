// CSkinFrame: the popup option panel a tool-bar button opens next to itself; it reports the chosen
// option to the window that opened it when it closes, then deletes itself.
#pragma once

#include <dui/window.h>

#include <memory>
#include <string>

class QObject;

class CSkinFrame : public dui::CWindowWnd, public dui::INotifyUI, public dui::IDialogBuilderCallback {
 public:
  // Popup kinds.
  static constexpr int kColourModes = 5678;
  static constexpr int kDisplayOptions = 5679;
  static constexpr int kExposure = 5680;
  static constexpr int kAspect = 5681;
  static constexpr int kAspectWithResolution = 5682;
  static constexpr UINT kCloseTimer = 200;

  // Creates and shows the panel. Allocate it with new and keep no pointer: it deletes itself.
  // placement 1 opens it below owner, any other value above; owner may be null.
  CSkinFrame(HWND parent, dui::CControlUI* owner, const char16_t* skinFile, int placement, int kind);
  ~CSkinFrame() override;

  void Notify(dui::TNotifyUI& msg) override;
  dui::CControlUI* CreateControl(const QString& className) override;
  void OnOptionClick(dui::CControlUI* clicked);

  dui::CPaintManagerUI& GetPaintManager() { return m_pm; }
  const std::u16string& GetChosenOption() const { return m_chosenOption; }
  int GetKind() const { return m_nKind; }

 protected:
  QString GetWindowClassName() const override;
  UINT GetClassStyle() const override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  LRESULT OnCreate();
  LRESULT OnKillFocus();
  void PlaceAtOwner();
  void WatchFocusLoss();
  void PlaceAtWindowInit();
  void PlaceOptionPanel(const char* layoutName, dui::CControlUI*& layout, int verticalOffset);
  void PlaceAspectPanel(UINT closeAfterMs);
  void ReportResult();
  // Screen position of a point in the parent window's client area.
  POINT ParentToScreen(POINT point) const;

  dui::CPaintManagerUI m_pm;
  dui::CControlUI* m_pColorModeLayout = nullptr;
  dui::CControlUI* m_pDisplayOptionsLayout = nullptr;
  HWND m_hParent;
  dui::CControlUI* m_pOwner;
  const char16_t* m_skinFile;
  int m_nPlacement;
  int m_nKind;
  std::u16string m_chosenOption;
  // Turns a click outside the panel, or the parent's deactivation, into its focus loss.
  std::unique_ptr<QObject> m_focusWatcher;
};

// Placement of an option panel of width cx beside owner (client coordinates): centred on the
// owner, its bottom verticalOffset above the owner's top (placement 1: its top verticalOffset
// above the owner's bottom).
RECT SkinFramePlacement(RECT owner, int cx, int cy, int placement, int verticalOffset);
// Panel width for its widest option text.
int SkinFrameWidth(int widestText);
