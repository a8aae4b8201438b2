// Every skin of the batch tools builds and holds each control its code looks up, of the class
// the code takes it as.
#include <gtest/gtest.h>

#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/find_control.h>

#include "batch/batch_delete_window.h"
#include "batch/bmp_window.h"
#include "batch/colour_mode_window.h"
#include "batch/erase_fill_windows.h"
#include "batch/flip_window.h"
#include "batch/hue_contrast_window.h"
#include "batch_fixtures.h"
#include "foundation/controls/shared_controls.h"
#include "foundation/controls/slider_ex.h"
#include "foundation/controls/ver_layout_pro_cut.h"
#include "skin_controls.h"
#include "window_test_support.h"

namespace batch_test {
namespace {

// Creates batch windows from their skin files and checks that the controls their code looks up
// exist, some of them with the class expected. The first test constructs the window classes and
// searches their paint managers for names; the second hands a table of skin files and typed
// control names to a shared checker and constructs no window class here. Name lists common to
// several windows are kept once and extended for the call that needs more.
constexpr DWORD kHiddenStyle = 0x80000000;

// ExpectControls adds these to whatever it is given, so the calls leave them out.
const std::vector<const char16_t*> kProgress = {u"MProgress", u"MProgressCtrl", u"Status", u"closebtn"};
// Common to the erase, fill and hue windows; the modal window names its page buttons differently
// and spells out its own list.
const std::vector<const char16_t*> kNavigator = {u"imgpanel",
                                                 u"txt_info",
                                                 u"HueContrast_Picid",
                                                 u"HueContrast_First",
                                                 u"HueContrast_Preview",
                                                 u"HueContrast_Nextview",
                                                 u"HueContrast_Last",
                                                 u"ScanCheckButton"};

// Takes names by value because it appends the progress controls to its own copy. A failed creation
// ends only this call, as ASSERT returns from the function it stands in, so the test goes on with
// the next skin.
template <class Window>
void ExpectControls(const QString& skin, std::vector<const char16_t*> names) {
  // Declared before the window, so it is destroyed after the window that was given its address.
  StandInPageList list;
  Window window(skin, &list);
  ASSERT_NE(window.Create(nullptr, skin, kHiddenStyle, 0), nullptr) << window.GetSkinError().toStdString();
  dui::CPaintManagerUI& pm = window.GetPaintManager();
  names.insert(names.end(), kProgress.begin(), kProgress.end());
  // EXPECT lets the loop go on, so one run reports every missing name of the skin.
  for (const char16_t* name : names) {
    EXPECT_NE(pm.FindControl(QString::fromUtf16(name)), nullptr)
        << skin.toStdString() << ": " << QString::fromUtf16(name).toStdString();
  }
  // The loop above proves presence only; these two also require the class, so a Status that is no
  // label fails here.
  EXPECT_NE(dui::FindControlAs<dui::CProgressUI>(pm, u"MProgressCtrl"), nullptr) << skin.toStdString();
  EXPECT_NE(dui::FindControlAs<dui::CLabelUI>(pm, u"Status"), nullptr) << skin.toStdString();
  // Gives the window handle up to 2000 to go before the local window object is destroyed at the
  // end of the function.
  window.Close(2);
  startup_test::WaitUntil([&] { return window.GetHWND() == nullptr; }, 2000);
}

TEST(BatchSkins, EachSkinHoldsTheControlsItsWindowUses) {
  ExpectControls<CBatchDelWindow>(QStringLiteral("BatchDelDialog.xml"),
                                  {u"btnRemoveToTrash", u"btnRemoveFromList", u"btnCancel"});
  ExpectControls<CBMPWindow>(QStringLiteral("BMPDialog.xml"), {u"ButtonOK"});
  ExpectControls<CFlipWindow>(QStringLiteral("FlipDialog.xml"),
                              {u"RotateL90", u"RotateL90_", u"RotateR90", u"RotateR90_", u"Rotate180", u"Rotate180_",
                               u"RotateVer", u"RotateVer_", u"RotateHor", u"RotateHor_", u"ScanCheckButton"});
  // A copy, since kNavigator is const and shared; the erase window needs 8 + 1 names, 13 with the
  // progress ones.
  auto erase = kNavigator;
  erase.push_back(u"chk_bk_white");
  ExpectControls<CBatchHandwrittenEraseWindow>(QStringLiteral("BatchEraseHandwritten.xml"), erase);
  auto fill = kNavigator;
  fill.insert(fill.end(), {u"MinRadius", u"MaxRadius", u"OptOpenPreview", u"OptOpenPreviewText"});
  ExpectControls<CBatchFillHoleWindow>(QStringLiteral("BatchFillHole.xml"), fill);
  auto hue = kNavigator;
  hue.insert(hue.end(), {u"sliderContrastL", u"sliderContrastR", u"sliderContrast", u"sliderAcutanceL",
                         u"sliderAcutanceR", u"sliderAcutance", u"sliderBrightL", u"sliderBrightR", u"sliderBright"});
  ExpectControls<CHueContrastWindow>(QStringLiteral("HueContrastDialog.xml"), hue);
  // The page controls start with Modal_ here, so kNavigator cannot serve as the base.
  ExpectControls<CModalWindow>(
      QStringLiteral("ModalDialog.xml"),
      {u"imgpanel", u"txt_info", u"Modal_Picid", u"Modal_First", u"Modal_Preview", u"Modal_Nextview", u"Modal_Last",
       u"ScanCheckButton", u"MProgressLayout", u"BatchCol", u"BatchShading", u"BatchSeal", u"BatchGray", u"BatchBW",
       u"BatchAuto", u"BatchUnchanged"});
}

// The windows built on the shared frame later, by their skins alone.
TEST(BatchSkins, LaterSkinsHoldTheControlsTheirWindowsUse) {
  using dui::CControlUI;
  using dui::COptionUI;
  using startup_test::As;
  // Four of the entries below look here; the cut window's skin lies one level up.
  const QString other = QStringLiteral("skin/Language_Other/");
  // Each entry gives the window's name as text, the folders to look in, the skin file and the
  // controls with the class wanted. CControlUI is what FindControl returns, so naming it asks for
  // little more than presence, while CComboUI or CSliderExUI narrows the class. The last entry
  // lists four language folders for one skin file.
  const std::vector<startup_test::WindowSkin> skins = {
      {"CProCutWindow",
       {QStringLiteral("skin/")},
       QStringLiteral("BatchProCut.xml"),
       {As<COptionUI>(u"optExportCut"),         As<COptionUI>(u"CutOutOfChoice"),
        As<COptionUI>(u"ClearOutOfChoice"),     As<CSliderExUI>(u"sldexHor"),
        As<CSliderExUI>(u"sldexVer"),           As<dui::CContainerUI>(u"imgpanel1"),
        As<dui::CContainerUI>(u"imgpanel2"),    As<COptionUI>(u"SinglePage"),
        As<CVerLayoutUIProCut>(u"verlayout1"),  As<CControlUI>(u"Edit_left_up"),
        As<CControlUI>(u"Edit_left_down"),      As<CControlUI>(u"Edit_left_left"),
        As<CControlUI>(u"Edit_left_right"),     As<CControlUI>(u"ProCut_First"),
        As<CControlUI>(u"ProCut_Preview"),      As<CControlUI>(u"ProCut_Nextview"),
        As<CControlUI>(u"ProCut_Last"),         As<CControlUI>(u"ProCut_Picid"),
        As<CControlUI>(u"Label_InfoSrc1Temp"),  As<CControlUI>(u"Label_InfoDes1Temp"),
        As<CControlUI>(u"labFileName"),         As<CControlUI>(u"txt_info"),
        As<CControlUI>(u"Label_progress"),      As<CControlUI>(u"MProgressTemp"),
        As<dui::CProgressUI>(u"MProgressCtrl"), As<dui::CLabelUI>(u"Status")}},
      {"CStandardWindow",
       {other},
       QStringLiteral("StandardDialog.xml"),
       {As<dui::CComboUI>(u"Combo_Mate"), As<dui::CComboUI>(u"Combo_PageStyle"), As<dui::CComboUI>(u"Combo_Papertype"),
        As<dui::CComboUI>(u"Combo_align_hor"), As<dui::CComboUI>(u"Combo_align_ver"), As<CControlUI>(u"Combo_DPI"),
        As<CControlUI>(u"Label_progress1"), As<CControlUI>(u"Label_progress2"), As<CControlUI>(u"PaperSize"),
        As<CControlUI>(u"Button_color"), As<CControlUI>(u"Edit_width"), As<CControlUI>(u"Edit_height"),
        As<dui::CLabelUI>(u"Status")}},
      {"CFlipWindow",
       {other},
       QStringLiteral("FlipDialog.xml"),
       {As<dui::COptionUI>(u"RotateL90_"), As<dui::COptionUI>(u"RotateR90_"), As<dui::COptionUI>(u"Rotate180_"),
        As<dui::COptionUI>(u"RotateVer_"), As<dui::COptionUI>(u"RotateHor_"), As<dui::CProgressUI>(u"MProgressCtrl"),
        As<dui::CLabelUI>(u"Status")}},
      {"CRenameWindow",
       {other},
       QStringLiteral("RenameDialog.xml"),
       {As<CControlUI>(u"Rename_pic_lable"), As<CControlUI>(u"Rename_Name"), As<CControlUI>(u"Rename_Digit"),
        As<CControlUI>(u"Rename_Start"), As<CControlUI>(u"Rename_Step"), As<dui::CProgressUI>(u"MProgressCtrl"),
        As<dui::CLabelUI>(u"Status")}},
      {"CPopProCutDialog",
       {other, QStringLiteral("skin/Language_RUS/"), QStringLiteral("skin/Language_JPN/"),
        QStringLiteral("skin/Language_ZHO/")},
       QStringLiteral("popDlgProCut.xml"),
       {As<CControlUI>(u"verBatchEdgeClipping"), As<CControlUI>(u"verBatcProCut")},
       {u"verBatchEdgeClipping"}},
  };
  // The factory goes along because the table names classes from the application's own controls,
  // such as CSliderExUI, beside those of dui.
  startup_test::ExpectSkinsHoldTheirControls(skins, CreateSharedControl);
}

}  // namespace
}  // namespace batch_test
