// Every skin of the online windows builds and holds each control its code looks up, of the class
// the code takes it as. The options dialog has its own skin test beside its behaviour.
#include "foundation/controls/file_list.h"
#include "foundation/controls/shared_controls.h"
#include "skin_controls.h"

#include <dui/animation.h>
#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/list.h>

#include <gtest/gtest.h>

namespace {

using dui::CControlUI;
using dui::CLabelUI;
using startup_test::As;

// Checks the skin files of the online windows against the controls their code looks up. A single
// table gives, for each user of a skin, the language folders, the file name and the controls with
// their expected classes. ExpectSkinsHoldTheirControls takes the table together with MakeControl,
// which creates the program's own control classes by name.
const QString kOther = QStringLiteral("skin/Language_Other/");
// Copies kOther, so it must stay below it: objects at namespace scope are initialised in the order
// they stand in the file.
const std::vector<QString> kEveryLanguage = {kOther, QStringLiteral("skin/Language_RUS/"),
                                             QStringLiteral("skin/Language_JPN/"),
                                             QStringLiteral("skin/Language_ZHO/")};

// Returns a new control for a class name found in a skin. No reference to the new list is kept
// here, so it belongs to the caller.
dui::CControlUI* MakeControl(const QString& className) {
  // The file list is tested for first, ignoring case; any other name is left to the shared
  // controls.
  if (className.compare(QLatin1String(kFileListTag), Qt::CaseInsensitive) == 0) return new CMyDuiListviewUI;
  return CreateSharedControl(className);
}

// A row that asks for CControlUI accepts any control class, while CEditUI or CLabelUI ties the
// skin to that class. When a window starts to look up another control, or takes one as another
// class, its row has to follow. The names are those of the skin in the same row: the help dialog's
// edit is edtEMail, but the e-mail dialog's is edtEmail. Rows with kOther alone check a single
// folder, the others all four.
TEST(OnlineSkins, EachSkinHoldsTheControlsItsWindowUses) {
  const std::vector<startup_test::WindowSkin> skins = {
      {"CMsgDialogForceLogin",
       {kOther},
       QStringLiteral("MessageDialogForceLogin.xml"),
       {As<CControlUI>(u"MsgContent")}},
      {"CHelpDlg",
       kEveryLanguage,
       QStringLiteral("MainHelp.xml"),
       {As<CControlUI>(u"edtSupportEMail"), As<CControlUI>(u"verEmailInput"), As<dui::CEditUI>(u"edtEMail"),
        As<CControlUI>(u"btnOk")}},
      {"CInfoDialog",
       {kOther},
       QStringLiteral("InformationDialog.xml"),
       {As<CLabelUI>(u"Width"), As<CLabelUI>(u"Height"), As<CLabelUI>(u"UpdateTime"), As<CLabelUI>(u"FileSize")}},
      // The red dot of a pushed message goes on the main window's settings button.
      {"ShowSettingRedDot", kEveryLanguage, QStringLiteral("skin2.xml"), {As<dui::CButtonUI>(u"SettingBtn1")}},
      {"CMsgPushWindow",
       {kOther},
       QStringLiteral("MessagePushWindow.xml"),
       {As<CLabelUI>(u"Link"), As<dui::COptionUI>(u"PromptCheckBox"), As<CControlUI>(u"MsgContent"),
        As<CControlUI>(u"OkButton"), As<CControlUI>(u"UpdateButton"), As<CControlUI>(u"CancelButton"),
        As<CControlUI>(u"PicInfo"), As<CControlUI>(u"PicInfo_Label")}},
      {"CNamingRuleWindow",
       {kOther},
       QStringLiteral("ScanRenameDialog.xml"),
       {As<CLabelUI>(u"Rename_pic_lable"), As<dui::CEditUI>(u"Rename_Name"), As<dui::CEditUI>(u"Rename_Digit")}},
      {"CPurchaseChannel",
       kEveryLanguage,
       QStringLiteral("PurchaseChannel.xml"),
       {As<CControlUI>(u"btnNext"), As<CControlUI>(u"verDetail"), As<CControlUI>(u"AnimLayoutBk")}},
      {"CEmailInput",
       kEveryLanguage,
       QStringLiteral("Email_Input.xml"),
       {As<CControlUI>(u"edtSupportEMail"), As<dui::CEditUI>(u"edtEmail"), As<CControlUI>(u"btnOk"),
        As<dui::CAnimLayoutUI>(u"AnimLayoutBk")}},
      {"CSignUploadMsgDlg",
       {kOther},
       QStringLiteral("ReportErrorPic.xml"),
       {As<dui::CComboUI>(u"Combo_Errortype"), As<dui::CButtonUI>(u"SignUploadOk"), As<CLabelUI>(u"GotoCheckBox"),
        As<CLabelUI>(u"btnUserDateUsingAgreement"), As<CControlUI>(u"LogFile_JWApp"),
        As<CControlUI>(u"LogFile_JWApp_Control"), As<CControlUI>(u"LogFile_ImgPro"),
        As<CControlUI>(u"LogFile_ImgPro_Control"), As<CControlUI>(u"LogFile_Cvex"),
        As<CControlUI>(u"LogFile_Cvex_Control"), As<CControlUI>(u"JpgFileSource"), As<CControlUI>(u"JpgFileLDest1"),
        As<CControlUI>(u"JpgFileLDest2"), As<CControlUI>(u"DelDest1"), As<CControlUI>(u"DelDest2"),
        As<CControlUI>(u"SignUploadProblem"), As<CControlUI>(u"SignUploadFirstName"),
        As<CControlUI>(u"SignUploadLastName"), As<CControlUI>(u"SignUploadMailBox")}},
  };
  // The first string of a row need not be a class: ShowSettingRedDot stands for code that uses the
  // main window's skin.
  startup_test::ExpectSkinsHoldTheirControls(skins, MakeControl);
}

}  // namespace
