// Every skin of the scanning windows builds and holds each control its code looks up, of the class
// the code takes it as.
#include "foundation/controls/preview_strip.h"
#include "foundation/controls/shared_controls.h"
#include "scanning/scan_toolbar_texts.h"
#include "skin_controls.h"

#include <dui/animation.h>
#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/list.h>

#include <gtest/gtest.h>

namespace {

using dui::CButtonUI;
using dui::CControlUI;
using dui::CLabelUI;
using dui::COptionUI;
using startup_test::As;

// Turns a class name from a skin into a control object, in the form the skin check at the end of
// the test takes as its factory. The scanning-specific class is tried first and every other name
// goes on to CreateSharedControl, whose result is returned unchanged. A further control class that
// belongs only to the scanning windows would need its own branch ahead of that call.
dui::CControlUI* MakeControl(const QString& className) {
  // compare returns 0 on a match, so a name that differs from the tag only in letter case is
  // accepted too. The object is a bare new with no owner here, so ownership passes to whoever
  // called. The preview_list entry below expects exactly this class.
  if (className.compare(QLatin1String(kPreviewListTag), Qt::CaseInsensitive) == 0) return new CMyDuiPreviewListUI;
  return CreateSharedControl(className);
}

// The whole test is data: one table entry per window, checked by a single call at the end. When
// window code starts to look up another control, or takes one as a different class, the matching
// entry has to change with it, since nothing here derives the names from that code.
TEST(ScanningSkins, EachSkinHoldsTheControlsItsWindowUses) {
  // Each entry gives, by position, a window name, its skin folders, the XML file and the expected
  // controls. As<T> pairs a control name with the class that the window's code needs, so the same
  // name can carry different types: StopRecording is a CButtonUI for ScanPreviewWindow but only a
  // CControlUI for CVideoDisplayWindow, and AnimLayoutBk is a CControlUI in the first and a
  // CAnimLayoutUI in the last. Naming the base class asks for no particular kind of control. In
  // the first entry the two empty braces keep the places of members before FitScanToolbarTexts;
  // the other entries stop after their controls and leave the remaining members at their defaults.
  const std::vector<startup_test::WindowSkin> skins = {
      {"ScanPreviewWindow",
       {QStringLiteral("skin/Language_Other/")},
       QStringLiteral("PreviewDialogHigh.xml"),
       {
           // Scan styles: each option with its tile and settings button.
           As<COptionUI>(u"SinglePage"),
           As<COptionUI>(u"SinglePageBK"),
           As<CControlUI>(u"SinglePageSetting"),
           As<COptionUI>(u"MulPage"),
           As<COptionUI>(u"MulPageBK"),
           As<CControlUI>(u"MulPageSetting"),
           As<COptionUI>(u"AreaScansPage"),
           As<COptionUI>(u"AreaScansPageBK"),
           As<COptionUI>(u"SrcPage"),
           As<COptionUI>(u"SynthesisPage"),
           As<COptionUI>(u"SynthesisPageBK"),
           As<CControlUI>(u"SynthSetting"),
           // Colour modes.
           As<COptionUI>(u"model_color"),
           As<COptionUI>(u"model_shading"),
           As<COptionUI>(u"model_seal"),
           As<COptionUI>(u"model_gray"),
           As<COptionUI>(u"model_throld"),
           As<COptionUI>(u"model_auto"),
           As<COptionUI>(u"model_unchanged"),
           // Barcode naming.
           As<COptionUI>(u"BtnBarcodeSelect"),
           As<COptionUI>(u"BtnBarcodeSelectNameFile"),
           As<COptionUI>(u"BtnBarcodeSelectScan"),
           As<COptionUI>(u"BtnBarcodeNameFile"),
           As<COptionUI>(u"BtnBarcode"),
           // The rest of the tool bar and the strip.
           As<COptionUI>(u"GetPhotoOption"),
           As<COptionUI>(u"RotateLeft"),
           As<COptionUI>(u"RotateRight"),
           As<CLabelUI>(u"RotateCaption"),
           As<CControlUI>(u"horRotate"),
           As<COptionUI>(u"BuzzerSwitch"),
           As<COptionUI>(u"optA4"),
           As<CLabelUI>(u"pic_list"),
           As<CLabelUI>(u"Label_count_handle"),
           As<CLabelUI>(u"Label_count_scan"),
           As<CButtonUI>(u"GetPhoto"),
           As<CButtonUI>(u"setpath_btn"),
           As<CButtonUI>(u"StartRecording"),
           As<CButtonUI>(u"StopRecording"),
           As<dui::CContainerUI>(u"previewContainer"),
           As<CMyDuiPreviewListUI>(u"preview_list"),
           As<CControlUI>(u"previewHor"),
           As<CControlUI>(u"previewVer"),
           As<CControlUI>(u"tool_bar"),
           As<CControlUI>(u"labRecordingTime"),
           As<CControlUI>(u"NameSetting"),
           As<CControlUI>(u"SettingBtn"),
           As<CControlUI>(u"AnimLayoutBk"),
           As<CControlUI>(u"4to3"),
           As<CControlUI>(u"16to9"),
       },
       {},
       {},
       FitScanToolbarTexts},
      {"CSynthesisWindow",
       {QStringLiteral("skin/Language_Other/")},
       QStringLiteral("SynthesisDialog.xml"),
       {
           As<COptionUI>(u"MulPageSmartCutPositive1"),
           As<COptionUI>(u"MulPageSmartCutReverse1"),
           As<COptionUI>(u"MulPageBreak"),
           As<COptionUI>(u"MulPageEdgeOptimization"),
           As<COptionUI>(u"MulPageFilling"),
           As<COptionUI>(u"MulRemoveFinger"),
           As<COptionUI>(u"PaperTypeA3"),
           As<COptionUI>(u"PaperTypeA4"),
           As<COptionUI>(u"RemoveFinger"),
           As<COptionUI>(u"RemoveNoFinger"),
           As<COptionUI>(u"SingleAutoRotate"),
           As<COptionUI>(u"SingleCredentialsRounded"),
           As<COptionUI>(u"SingleMultiTarget"),
           As<COptionUI>(u"SinglePageEdgeOptimization"),
           As<COptionUI>(u"SinglePageFilling"),
           As<COptionUI>(u"SynAutoRotate"),
           As<COptionUI>(u"SynCredentialsRounded"),
           As<CControlUI>(u"MulPageSetLayout"),
           As<CControlUI>(u"SinglePageSetLayout"),
           As<CControlUI>(u"SynthPageSetLayout"),
       }},
      {"CVideoDisplayWindow",
       {QStringLiteral("skin/")},
       QStringLiteral("Video_Display.xml"),
       {
           As<CLabelUI>(u"RecordingVideoInfo"),
           As<dui::CContainerUI>(u"VideoShowContainer"),
           As<dui::CSliderUI>(u"video_exposure_slider"),
           As<COptionUI>(u"video_automatic"),
           As<COptionUI>(u"Normal_Btn"),
           As<dui::CAnimLayoutUI>(u"AnimLayoutBk"),
           As<COptionUI>(u"Color1"),
           As<dui::CComboUI>(u"cmbFont"),
           As<dui::CSliderUI>(u"sldFontSize"),
           As<COptionUI>(u"TempSign"),
           As<dui::CCheckBoxUI>(u"Freeze"),
           As<CButtonUI>(u"SaveImageBtn"),
           As<COptionUI>(u"optEraser"),
           As<dui::CSliderUI>(u"Line_width_slider"),
           As<dui::CComboUI>(u"Video_DrawLineType"),
           As<CControlUI>(u"Video_DrawColor_Btn"),
           As<CControlUI>(u"horVideoWindow"),
           As<CControlUI>(u"VideoHor"),
           As<CControlUI>(u"labRecordResolution"),
           As<CControlUI>(u"StopRecording"),
           As<CControlUI>(u"StartRecordingLabel"),
           As<CControlUI>(u"BtnAutoFocus"),
       }},
  };
  // MakeControl is handed over as a function, not called here, so the helper can create controls
  // by class name as it needs them. All three windows go through this one call with the same
  // factory, so a change to MakeControl affects every entry in the table.
  startup_test::ExpectSkinsHoldTheirControls(skins, MakeControl);
}

}  // namespace
