// A plain dialog window: a window with its own paint manager, built from a skin when it is
// created, whose frame messages go to the shared frame handlers.
#pragma once

#include <dui/dialog_builder.h>
#include <dui/window.h>

class CPlainDialog : public dui::CWindowWnd, public dui::INotifyUI, public dui::IDialogBuilderCallback {
 public:
  // The skin's own control classes; none by default.
  dui::CControlUI* CreateControl(const QString& className) override;
  dui::CPaintManagerUI& GetPaintManager();
  // Why the skin could not be built, when Create returned null.
  QString GetSkinError() const;

 protected:
  CPlainDialog(QString skinFolder, QString skinFile);

  // Routes the frame messages, then the window's own (HandleDialogMessage), then the paint
  // manager's, then the default procedure.
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  // The window's own messages; clear bHandled for those it does not take.
  virtual LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  // Builds the skin; -1 when it cannot be built.
  virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  // Caption of the skin, except over buttons, options and texts.
  virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);

  LRESULT OnNcCalcSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  // The code a close from the desktop (the frame's close box, Alt+F4) ends the window with.
  virtual UINT DesktopCloseCode() const;
  LRESULT OnNcActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);

  const QString& SkinFile() const;

  dui::CPaintManagerUI m_pm;

 private:
  QString m_skinFolder;
  QString m_skinFile;
  QString m_skinError;
};
