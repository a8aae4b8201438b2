// The main window's shell: built from its skin in every language folder with every control the
// code and the other areas use, full-screen sizing, right clicks, the caption rule, the splitter
// and the close path.
#include <conctrl_ini.h>
#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/find_control.h>
#include <dui/runtime.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <functional>

#include "controls/file_list.h"
#include "main_window_fixture.h"
#include "translate_xml.h"
#include "window_test_support.h"

namespace main_window_test {
namespace {

using startup_test::SaveScreenshot;

// Midpoint of the control's rectangle in the window's own coordinates, by integer division. Button
// messages take this point as it is, while HitTest first maps it to the screen.
QPoint CentreOf(dui::CControlUI* control) {
  const RECT pos = control->GetPos();
  return {(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2};
}

// WM_NCHITTEST carries screen coordinates, unlike the mouse button messages, so the local point is
// mapped through the widget before it is packed. The result is the hit code itself, such as
// HTCAPTION.
LRESULT HitTest(MainWindow& window, QPoint local) {
  const QPoint global = window.GetWidget()->mapToGlobal(local);
  return window.Dispatch(dui::WM_NCHITTEST, 0, dui::MAKELPARAM(global.x(), global.y()));
}

// Every control the main window and its neighbours look up by name.
constexpr const char16_t* kControlNames[] = {
    u"background",
    u"horTitle",
    u"labelTitle",
    u"closebtn",
    u"minbtn",
    u"MainVersion",
    u"horScan",
    u"horVideo",
    u"MainTaskNone",
    u"MainTaskProcess",
    u"MainTaskComplete",
    u"MainTaskNoneIcon",
    u"MainTaskProcessIcon",
    u"MainTaskCompleteIcon",
    u"btnLogin",
    u"btnUserInfo",
    u"UserLogin",
    u"UserRegistration",
    u"UserQuit",
    u"ctrl_pad_imgpanel",
    u"imgpanel",
    u"ToolBar1rowTemp",
    u"AddFile",
    u"ScannerListTip",
    u"ScannerList",
    u"VideoPreviewImageHor",
    u"ToolTab",
    u"ToolPane_FrameSelect",
    u"ExplainLabel_rect",
    u"FrameSelectSaveBtn",
    u"FrameSelectCancelBtn",
    u"ToolPane_Cut",
    u"ExplainLabel_cut",
    u"Cut_Option_Empty",
    u"Cut_Option_CutOff",
    u"CutSaveBtn",
    u"CutCancelBtn",
    u"ToolPane_Rotate",
    u"RotateL90",
    u"RotateR90",
    u"Rotate180",
    u"RotateHor",
    u"RotateVer",
    u"RotateL90_",
    u"RotateR90_",
    u"Rotate180_",
    u"RotateHor_",
    u"RotateVer_",
    u"RotateSliderL",
    u"RotateSlider",
    u"RotateSliderR",
    u"edt_RotateUser",
    u"btn_RotateUser",
    u"RotateSaveBtn",
    u"RotateCancelBtn",
    u"ToolPane_Parameter",
    u"sliderContrastL",
    u"sliderContrast",
    u"sliderContrastR",
    u"sliderAcutanceL",
    u"sliderAcutance",
    u"sliderAcutanceR",
    u"sliderBrightL",
    u"sliderBright",
    u"sliderBrightR",
    u"ParameterSaveBtn",
    u"ParameterCancelBtn",
    u"OptCurve",
    u"OptMove",
    u"NoiseBrushSlider",
    u"ShowRoundSize",
    u"NoiseManualSaveBtn",
    u"NoiseManualCancelBtn",
    u"ToolPane_Formula",
    u"UserLoginEnd",
    u"FormulaSaveBtn",
    u"FormulaCancelBtn",
    u"ToolPane_AuxProcess",
    u"optMovePt",
    u"optLineTopLeft",
    u"optLineTopRight",
    u"optLineleft",
    u"optLineright",
    u"optLineBottomLeft",
    u"optLineBottomright",
    u"optLinemiddle",
    u"DeleteLineBtn",
    u"AucProcessPreViewBtn",
    u"AucProcessSaveBtn",
    u"AucProcessCancelBtn",
    u"ToolPane_AuxProcess2",
    u"AucProcessPreViewBtn2",
    u"AucProcessSaveBtn2",
    u"AucProcessCancelBtn2",
    u"ToolBar1row",
    u"t2_arrow",
    u"t2_rect",
    u"t2_cut",
    u"t2_Rotate",
    u"t2_Parameter",
    u"t2_NoiseManual",
    u"t2_Formula_padding",
    u"t2_Formula",
    u"t4_lr",
    u"t4_ud",
    u"t4_121",
    u"Toolbar_ColorMode",
    u"pic_color",
    u"pic_gray",
    u"pic_src",
    u"pic_shading",
    u"pic_seal",
    u"pic_throld",
    u"tool_fill",
    u"tool_text",
    u"tool_erase",
    u"ParameterReset",
    u"auxProcess",
    u"btnBarcode",
    u"SignUpload",
    u"QuickOcr",
    u"Printer",
    u"VideoToolPanel",
    u"videoPlaybtnPlay",
    u"videoPlaybtnPause",
    u"videoPlaybtnStop",
    u"labelPlayTime1",
    u"sliderPlay",
    u"labelPlayTime2",
    u"VideoToolBar",
    u"VideoToolBar_Width",
    u"VideoToolBar_Height",
    u"VideoToolBar_121",
    u"ImageToolPanel",
    u"BatchProcessLabel",
    u"batch_modal",
    u"batch_flip",
    u"batch_procut",
    u"optBatchEdgeClipping",
    u"batch_delete",
    u"batch_standard",
    u"batch_FillHole",
    u"batch_EraseHandwritten",
    u"batch_rename",
    u"batch_HueContrast",
    u"batch_Print",
    u"batch_watermark",
    u"FileOutputLabel",
    u"pdf_quick",
    u"pdf_double",
    u"batch_ocr",
    u"batch_ocr_excel",
    u"batch_TIFF",
    u"hor_batch_png",
    u"batch_PNG",
    u"hor_batch_bmp",
    u"batch_BMP",
    u"ProcessMode",
    u"PicIntensityLayout",
    u"PicIntensity1",
    u"PicIntensity2",
    u"PicIntensity3",
    u"PicIntensity4",
    u"PicIntensity5",
    u"SelectPICFile",
    u"SelectVideoFile",
    u"TelescopicMenu",
    u"ListSelectAllLabel",
    u"pic_list",
    u"AddFileToList",
    u"TelescopicMenuMask",
    u"MouseArea",
    u"FileListShadowVer",
    u"preview1",
    u"VideoPreview",
    u"OpenLocalPostion",
    u"CustomBtn",
    u"SettingBtn1",
    u"btnHelp",
    u"maxbtn",
    u"restorebtn",
    u"MainTaskNoneBtn",
    u"MainTaskProcessBtn",
    u"MainTaskCompleteBtn",
    u"RotateUser",
    u"tool_copy",
    u"t_save",
    u"tool_saveas",
    u"SelectNum",
    u"Queue",
    u"Thumbnail",
    u"list_select_Null",
    u"list_select_All",
    u"list_select_Other",
};

// Builds the window once for each of the five language values and checks the same names in each,
// since every language folder has its own skin and a control can be lost in one of them alone.
TEST_F(MainWindowTest, EveryLanguageSkinHasTheControlsTheCodeUses) {
  for (const char16_t* language : {u"", u"eng", u"rus", u"jpn", u"zho"}) {
    // The checks below go on after a failure, so the trace is what tells which language a reported
    // name belongs to.
    SCOPED_TRACE(QString::fromUtf16(language).toStdString());
    Open(language);
    const dui::CPaintManagerUI& pm = window_->GetPaintManager();
    // EXPECT rather than ASSERT, so one run lists every absent name in every language instead of
    // stopping at the first.
    for (const char16_t* name : kControlNames) {
      EXPECT_NE(pm.FindControl(QString::fromUtf16(name)), nullptr) << QString::fromUtf16(name).toStdString();
    }
    // The classes the code works with.
    EXPECT_NE(dui::FindControlAs<dui::CContainerUI>(pm, u"imgpanel"), nullptr);
    // Both pic_list and imgpanel are asked for twice, under a general class and under a narrower
    // one, so a skin that keeps the name but changes the element is noticed too.
    EXPECT_NE(dui::FindControlAs<dui::CContainerUI>(pm, u"pic_list"), nullptr);
    EXPECT_NE(dui::FindControlAs<dui::CLabelUI>(pm, u"MainVersion"), nullptr);
    EXPECT_NE(dui::FindControlAs<dui::CSliderUI>(pm, u"sliderPlay"), nullptr);
    EXPECT_NE(dui::FindControlAs<dui::CVerticalLayoutUI>(pm, u"imgpanel"), nullptr);
    EXPECT_NE(dui::FindControlAs<CMyDuiListviewUI>(pm, u"pic_list"), nullptr);
    EXPECT_NE(dui::FindControlAs<dui::CLabelUI>(pm, u"SelectNum"), nullptr);
    EXPECT_NE(dui::FindControlAs<dui::COptionUI>(pm, u"t4_ud"), nullptr);
    // These have to be options. The page tools' tests reach RotateL90 through a static_cast, which
    // checks nothing at run time, so a skin with another class under that name would be undefined
    // behaviour there.
    for (const char16_t* name : {u"t2_arrow", u"t2_rect", u"t2_cut", u"t2_Rotate", u"t2_Parameter", u"t2_NoiseManual",
                                 u"btnBarcode", u"OptCurve", u"VideoToolBar_Width", u"RotateL90", u"RotateUser"}) {
      EXPECT_NE(dui::FindControlAs<dui::COptionUI>(pm, name), nullptr);
    }
    // One window at a time: this language's window is closed before the next pass opens one from
    // another folder.
    CloseWindow();
  }
}

TEST_F(MainWindowTest, OpensMaximisedAndClosesOnWmClose) {
  TestMainWindow& window = Open();
  // Maximised over the work area, not full screen over the desktop's panels.
  ASSERT_TRUE(WaitFor([&] { return window.GetWidget()->isMaximized(); }));
  EXPECT_FALSE(window.GetWidget()->isFullScreen());
  // The available geometry leaves out panels and taskbars, which the screen's full geometry would
  // include.
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  // The size gets a wait of its own because the maximised state and the resize can reach the
  // widget at different moments.
  ASSERT_TRUE(WaitFor([&] { return window.GetWidget()->size() == work.size(); }));
  Pump(200);
  SaveScreenshot(window, QStringLiteral("main_window_empty"), QStringLiteral("mainwindow"));

  dui::CControlUI* title = Control(u"labelTitle");
  dui::CControlUI* close = Control(u"closebtn");
  dui::CControlUI* add = Control(u"AddFile");
  // CentreOf dereferences these pointers, so the test has to stop here if one is null.
  ASSERT_TRUE(title && close && add);
  // The title answers as caption, which lets a press there drag the window. The close button must
  // answer as client, or a press on it would be taken as a caption drag and not as a click.
  EXPECT_EQ(HitTest(window, CentreOf(title)), dui::HTCAPTION);
  EXPECT_EQ(HitTest(window, CentreOf(close)), dui::HTCLIENT);
  EXPECT_EQ(HitTest(window, CentreOf(add)), dui::HTCLIENT);  // below the caption band

  // The button messages carry window coordinates, so the centre is packed without the mapping that
  // HitTest does.
  const QPoint addCentre = CentreOf(add);
  const LPARAM at = dui::MAKELPARAM(addCentre.x(), addCentre.y());
  // Both halves of a right click are sent over a live button, and each has to come back as 0.
  EXPECT_EQ(window.Dispatch(dui::WM_RBUTTONDOWN, 0, at), 0);
  EXPECT_EQ(window.Dispatch(dui::WM_RBUTTONUP, 0, at), 0);

  // The handle is copied before the close, so the wait below can ask about it alone, without
  // touching the window object again.
  const HWND hwnd = window.GetHWND();
  // Posted and not sent: the message is only queued here, and the window goes away while the wait
  // runs.
  dui::PostMessage(hwnd, dui::WM_CLOSE);
  EXPECT_TRUE(WaitFor([&] { return !dui::IsWindow(hwnd); }));
}

// The caption's restore button gives a window of the skin's size and its maximise button the work
// area again; each shows while the other state holds.
TEST_F(MainWindowTest, RestoreGivesTheSkinsSizeAndMaximiseTheWorkArea) {
  TestMainWindow& window = Open();
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  // True only when the first button is visible and the second hidden, so showing both or neither
  // counts as wrong.
  const auto offers = [&](const char16_t* shown, const char16_t* hidden) {
    return Control(shown)->IsVisible() && !Control(hidden)->IsVisible();
  };
  // Restoring means something only from the maximised state, so the test stops here if that state
  // and its button never come.
  ASSERT_TRUE(WaitFor([&] { return window.GetWidget()->isMaximized() && offers(u"restorebtn", u"maxbtn"); }));
  NotifyControl(u"restorebtn", "click");
  // State, size and buttons are tested in one condition, so they must all hold at the same moment.
  // On failure the size reached is printed.
  EXPECT_TRUE(WaitFor([&] {
    return !window.IsMaximized() && window.GetWidget()->size() == QSize(1280, 800) && offers(u"maxbtn", u"restorebtn");
  })) << "restored to "
      << window.GetWidget()->width() << "x" << window.GetWidget()->height();
  NotifyControl(u"maxbtn", "click");
  // Back to the work area measured before the restore, with the two buttons swapped again.
  EXPECT_TRUE(WaitFor([&] {
    return window.IsMaximized() && window.GetWidget()->size() == work.size() && offers(u"restorebtn", u"maxbtn");
  }));
  CloseWindow();
}

// With the English interface the empty state's texts are translated.
TEST_F(MainWindowTest, EnglishInterfaceTranslatesTheEmptyState) {
  // This variable keeps the map alive; the paint manager is given only its raw pointer.
  const auto map = CTranslateXml::GetInstance()->ReadTranslateMap(
      (startup_test::ProgramFolder() + QStringLiteral("skin/Language/translate_eng.xml")).toStdU16String());
  // The map is set on the class, not on one window, and before Open, so that it is in place when
  // the skin is built.
  dui::CPaintManagerUI::SetTranslateMap(map.get());
  // The map is the test's own: no later test may find it, however this one ends.
  struct ForgetMap {
    // Declared after the map and so destroyed before it: the shared pointer is cleared while the
    // map still exists, even when a check leaves the test early.
    ~ForgetMap() { dui::CPaintManagerUI::SetTranslateMap(nullptr); }
  } forget_map;
  // The argument picks the skin's language, while the wording checked below comes from the map;
  // the two are set separately.
  TestMainWindow& window = Open(u"eng");
  EXPECT_EQ(Control(u"AddFile")->GetText(), QStringLiteral("Add files"));
  EXPECT_EQ(Control(u"ScannerListTip")->GetText(),
            QStringLiteral("Connect a camera and press Scan, or add picture files."));
  EXPECT_EQ(Control(u"t2_rect")->GetText(), QStringLiteral("Frame"));
  SaveScreenshot(window, QStringLiteral("main_window_empty_eng"), QStringLiteral("mainwindow"));
  CloseWindow();
}

// "item_setpos" from the picture panel lays the side panel's grip beside the panel again; the
// same notice from another control does not.
TEST_F(MainWindowTest, ThePicturePanelsPlacementNoticeLaysOutTheSidePanel) {
  Open();
  dui::CControlUI* menu = Control(u"TelescopicMenu");
  RECT wider = menu->GetPos();
  // A copy of the rectangle is widened by 50 pixels, enough to tell a grip that moved from one
  // that stayed.
  wider.right += 50;
  // Moving the panel directly leaves the grip's layout out of date, which is the state the notices
  // below are judged by.
  menu->SetPos(wider);
  const RECT grip = Control(u"MouseArea")->GetPos();
  // The notice that must change nothing goes first. After the picture panel's notice the grip
  // would already be in place, and a wrongly triggered layout could not be seen.
  NotifyControl(u"pic_list", "item_setpos");
  EXPECT_EQ(Control(u"MouseArea")->GetPos().left, grip.left);
  NotifyControl(u"imgpanel", "item_setpos");
  // The grip starts one pixel past the panel's right edge: a panel ending at 320 puts it at 321.
  EXPECT_EQ(Control(u"MouseArea")->GetPos().left, wider.right + 1);
}

// The side panel, its grip and the page list follow the window's height whichever way it
// changes, not only the height the window opened with.
TEST_F(MainWindowTest, SidePanelFollowsTheWindowsHeight) {
  TestMainWindow& window = Open();
  // The distance from the list's bottom to the panel's is measured instead of written down; the
  // loop then requires the same distance at every height.
  const int listGap = Control(u"TelescopicMenu")->GetPos().bottom - Control(u"pic_list")->GetPos().bottom;
  // It opens maximised; the sizes below are those of a restored window.
  ASSERT_TRUE(WaitFor([&] { return window.IsMaximized(); }));
  window.SendMessage(dui::WM_SYSCOMMAND, dui::SC_RESTORE, 0);
  // The exact size is awaited because the frame read next is the base for the heights in the
  // steps.
  ASSERT_TRUE(WaitFor([&] { return !window.IsMaximized() && window.GetWidget()->size() == QSize(1280, 800); }));
  const RECT frame = window.GetWindowRect();
  const int width = frame.right - frame.left;
  // Base height of the steps. From 800 they ask for 600, 1000 and 700, so each one differs from
  // the height before it, as the wait in the loop needs.
  const int opened = frame.bottom - frame.top;
  // A label for the trace and the action itself. The actions refer to locals of this test and run
  // only while those exist.
  struct Step {
    const char* what;
    std::function<void()> act;
  } steps[] = {
      {"made shorter", [&] { window.SetWindowPos(frame.left, frame.top, width, opened - 200); }},
      {"made taller", [&] { window.SetWindowPos(frame.left, frame.top, width, opened + 200); }},
      {"made shorter again", [&] { window.SetWindowPos(frame.left, frame.top, width, opened - 100); }},
      {"maximised", [&] { window.SendMessage(dui::WM_SYSCOMMAND, dui::SC_MAXIMIZE, 0); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Read before the action: waiting for a different height keeps the checks below from passing
    // on the old layout.
    const int before = Control(u"background")->GetHeight();
    step.act();
    ASSERT_TRUE(WaitFor([&] { return Control(u"background")->GetHeight() != before; }));
    const int bottom = Control(u"background")->GetPos().bottom;
    // The panel is given time to follow. Once it has, the grip and the list are checked without a
    // further wait, so they must have been laid out by then.
    EXPECT_TRUE(WaitFor([&] { return Control(u"TelescopicMenu")->GetPos().bottom == bottom; }))
        << "the side panel ends at " << Control(u"TelescopicMenu")->GetPos().bottom << ", the window at " << bottom;
    EXPECT_EQ(Control(u"MouseArea")->GetPos().bottom, bottom);
    EXPECT_EQ(Control(u"pic_list")->GetPos().bottom, bottom - listGap);
  }
  SaveScreenshot(window, QStringLiteral("main_window_maximised_side_panel"), QStringLiteral("mainwindow"));
}

// The side panel starts at its stored width and its grip drags it between 70 and 1,000 pixels;
// the width on release is stored.
TEST_F(MainWindowTest, SplitterIsClampedAndItsWidthStored) {
  // Stored before Open, because the window takes the panel's width from the settings as it opens.
  g_conctrlIni.SetInt(u"TelescopicMenu", u"TelescopicMenuWidth", 320);
  TestMainWindow& window = Open();
  dui::CControlUI* menu = Control(u"TelescopicMenu");
  EXPECT_EQ(menu->GetWidth(), 320);
  // The mask begins 30 pixels inside the panel's right edge: 320 gives 290 here, and the limits
  // below give 40 and 970.
  EXPECT_EQ(Control(u"TelescopicMenuMask")->GetPos().left, 290);
  const RECT grip = Control(u"MouseArea")->GetPos();
  EXPECT_EQ(grip.left, 321);
  const int y = (grip.top + grip.bottom) / 2;
  // Only x varies during the drag; y stays at the middle of the grip.
  auto mouse = [&](UINT message, int x) { window.Dispatch(message, 0, dui::MAKELPARAM(x, y)); };
  // The press lands two pixels inside the grip, at x 323, to start the drag.
  mouse(dui::WM_LBUTTONDOWN, grip.left + 2);
  // 10 is below the lower limit, so the width stops at 70; 1800 further down is above the upper
  // one and stops at 1000.
  mouse(dui::WM_MOUSEMOVE, 10);
  EXPECT_EQ(menu->GetWidth(), 70);
  EXPECT_EQ(Control(u"TelescopicMenuMask")->GetPos().left, 40);
  mouse(dui::WM_MOUSEMOVE, 1800);
  EXPECT_EQ(menu->GetWidth(), 1000);
  EXPECT_EQ(Control(u"TelescopicMenuMask")->GetPos().left, 970);
  // A position between the limits, so the stored width comes from the drag and not from a limit.
  mouse(dui::WM_MOUSEMOVE, 500);
  mouse(dui::WM_LBUTTONUP, 500);
  // Compared with the panel's real width and not with 500, since the press was not at the grip's
  // very edge. The default of 0 lies outside the allowed widths, so an entry that was never
  // written cannot match.
  EXPECT_EQ(g_conctrlIni.GetInt(u"TelescopicMenu", u"TelescopicMenuWidth", 0), menu->GetWidth());
  Pump(100);
  // The picture panel starts right of the panel and its grip.
  EXPECT_EQ(Control(u"imgpanel")->GetPos().left, Control(u"MouseArea")->GetPos().right);
}

}  // namespace
}  // namespace main_window_test
