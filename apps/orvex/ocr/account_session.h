// What the main window's account panel asks of the account service: whether the user is
// signed in, the user-information request, and the name and photo its reply gave.
#pragma once

#include <QString>

// Signed in: [UserInfo] IsLogin is "true" and a token is stored.
bool IsAccountLoggedIn();
// Ends the sign-in: [UserInfo] IsLogin "false".
void LogOutAccount();
// Sends the user-information request and returns when it was answered; a good reply fills
// UserInfoMap and posts the user-information message to the main window.
void RequestAccountUserInfo();

struct AccountPanelInfo {
  QString name;
  // The photo the reply names, fetched into the info folder's "FormulaPhoto.png"; empty when the
  // reply names none or it was not taken (the old file then stays).
  QString photo_file;
};
AccountPanelInfo FetchAccountPanelInfo();
