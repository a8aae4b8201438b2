// The message boxes every window of the program reports, warns and asks through. Each runs
// modally and returns 1 (OK), 2 (Cancel or close) or 6 ("SelAgain" without a check-box text).
// Called on a worker thread, the box is shown by the UI thread and the worker waits for it.
#pragma once

#include <dui/messages.h>

#include <QString>

// iconKind: 0 information, 1 question, 2 done; any other value shows the information icon.
// The caption is shown nowhere.
int DuiMessageBox(HWND owner, const QString& message, const QString& caption, int iconKind, int showCancel,
                  int showOption);
// With the check box: *optionChecked tells whether it was ticked when the box closed.
int DuiMessageBoxWithOption(HWND owner, const QString& message, const QString& caption, const QString& okText,
                            const QString& cancelText, const QString& optionText, int* optionChecked, int iconKind,
                            int showCancel);
int DuiMessageBoxEx(HWND owner, const QString& message, const QString& caption, const QString& optionText,
                    int* optionChecked, int iconKind, int showCancel);
