// Building, showing and destroying the message box window.
#include "message_box.h"

#include "msg_dialog.h"

#include <dui/runtime.h>
#include <dui/window.h>

namespace {

// One box's settings, gathered so that a worker can hand them to the UI thread by a single
// reference.
struct BoxRequest {
  const char* skin;
  HWND owner;
  QString message;
  int iconKind;
  int showCancel;
  int showOption;
  DWORD exStyle;
  QString okText;
  QString cancelText;
  QString optionText;
  int* optionChecked = nullptr;
};

// Runs on the UI thread only. The setters come before Create because the dialog's OnCreate already
// uses the message and the show flags to size the box.
int ShowOnThisThread(const BoxRequest& request) {
  CMsgDialog dialog(QString::fromLatin1(request.skin));
  dialog.SetIconKind(request.iconKind);
  dialog.SetShowCancel(request.showCancel);
  dialog.SetShowOption(request.showOption);
  dialog.SetMessage(request.message);
  dialog.SetOkText(request.okText);
  dialog.SetCancelText(request.cancelText);
  dialog.SetOptionText(request.optionText);
  // A box that could not be made counts as cancelled, and *optionChecked keeps the caller's value.
  if (!dialog.Create(request.owner, QString(), dui::UI_WNDSTYLE_DIALOG | dui::WS_VISIBLE, request.exStyle))
    return dui::IDCANCEL;
  dialog.CenterWindow();
  const int result = static_cast<int>(dialog.ShowModal());
  // The dialog stored the tick when it was told to close, so it can still be asked here.
  if (request.optionChecked) *request.optionChecked = dialog.IsOptionChecked() ? 1 : 0;
  return result;
}

int Show(const BoxRequest& request) {
  if (dui::IsUiThread()) return ShowOnThisThread(request);
  // The worker waits here until the box closes, so the request captured by reference outlives its
  // use.
  return dui::RunModalOnUiThread([&request] { return ShowOnThisThread(request); });
}

}  // namespace

int DuiMessageBox(HWND owner, const QString& message, const QString&, int iconKind, int showCancel, int showOption) {
  // With no optionText, "SelAgain" returns 6 and a ticked check box is remembered in the settings.
  return Show({"MessageDialog.xml", owner, message, iconKind, showCancel, showOption, dui::WS_EX_TOPMOST, {}, {}, {}});
}

int DuiMessageBoxWithOption(HWND owner, const QString& message, const QString&, const QString& okText,
                            const QString& cancelText, const QString& optionText, int* optionChecked, int iconKind,
                            int showCancel) {
  return Show(
      {"MessageDialog.xml", owner, message, iconKind, showCancel, 1, 0, okText, cancelText, optionText, optionChecked});
}

int DuiMessageBoxEx(HWND owner, const QString& message, const QString&, const QString& optionText, int* optionChecked,
                    int iconKind, int showCancel) {
  // This skin keeps its Cancel button even when showCancel is 0.
  return Show({"MessageDialogEx.xml", owner, message, iconKind, showCancel, 1, 0, {}, {}, optionText, optionChecked});
}
