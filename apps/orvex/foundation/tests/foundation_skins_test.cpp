// Every skin of the foundation's windows builds and holds each control its code looks up, of the
// class the code takes it as.
#include "controls/shared_controls.h"
#include "skin_controls.h"

#include <dui/animation.h>
#include <dui/basic_controls.h>
#include <dui/containers.h>

#include <gtest/gtest.h>

namespace {

using dui::CControlUI;
using startup_test::As;

// Stands alone as the folder list in six of the eight rows below; the two setup windows take the
// full list instead.
const QString kOther = QStringLiteral("skin/Language_Other/");
// Copies kOther while it is being initialised, so it has to stay below kOther in this file.
const std::vector<QString> kEveryLanguage = {kOther, QStringLiteral("skin/Language_RUS/"),
                                             QStringLiteral("skin/Language_JPN/"),
                                             QStringLiteral("skin/Language_ZHO/")};

TEST(FoundationSkins, EachSkinHoldsTheControlsItsWindowUses) {
  // A row gives the window's class, its skin folders, the XML file and the controls expected in
  // it. A class that loads two files has a row for each: CMsgDialog's rows differ only in the last
  // button, CannelButton in one and SelAgain in the other. As<> names a derived class where the
  // window needs more than a plain CControlUI.
  const std::vector<startup_test::WindowSkin> skins = {
      {"CBarcodeWnd",
       {kOther},
       QStringLiteral("BarcodeWindow.xml"),
       {As<dui::CContainerUI>(u"verBarcodeList"), As<CControlUI>(u"OkButton")}},
      {"CMsgDialog",
       {kOther},
       QStringLiteral("MessageDialog.xml"),
       {As<dui::COptionUI>(u"PromptCheckBox"), As<CControlUI>(u"MsgIcon"), As<CControlUI>(u"MsgContent"),
        As<CControlUI>(u"OkButton"), As<CControlUI>(u"CannelButton")}},
      {"CMsgDialog",
       {kOther},
       QStringLiteral("MessageDialogEx.xml"),
       {As<dui::COptionUI>(u"PromptCheckBox"), As<CControlUI>(u"MsgIcon"), As<CControlUI>(u"MsgContent"),
        As<CControlUI>(u"OkButton"), As<CControlUI>(u"SelAgain")}},
      {"CFlashPopup",
       {kOther},
       QStringLiteral("FlashPopup.xml"),
       {As<dui::CAnimLayoutUI>(u"AnimLayoutBk"), As<CControlUI>(u"TextTip")}},
      {"SetupWindow",
       kEveryLanguage,
       QStringLiteral("Setup.xml"),
       {As<CControlUI>(u"GotoCheckBox"), As<CControlUI>(u"background")}},
      {"CSetupWindowLibary",
       kEveryLanguage,
       QStringLiteral("SetupLibary_Orvex.xml"),
       {As<dui::CAnimLayoutUI>(u"AnimLayoutBk")}},
      {"CWaitDialog",
       {kOther},
       QStringLiteral("WaitDialog.xml"),
       {As<CControlUI>(u"background"), As<CControlUI>(u"TopVerLayout")}},
      {"CWaitDialog",
       {kOther},
       QStringLiteral("ExchangeModelDialog.xml"),
       {As<CControlUI>(u"background"), As<CControlUI>(u"TopVerLayout")}},
  };
  // The checking itself lives in the helper, so covering another skin takes only another row.
  startup_test::ExpectSkinsHoldTheirControls(skins, CreateSharedControl);
}

}  // namespace
