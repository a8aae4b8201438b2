// Every skin of the export windows builds and holds each control its code looks up, of the class
// the code takes it as.
#include "foundation/controls/file_list.h"
#include "foundation/controls/shared_controls.h"
#include "skin_controls.h"

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/edit.h>
#include <dui/list.h>

#include <gtest/gtest.h>

namespace {

using dui::CControlUI;
using dui::COptionUI;
using startup_test::As;

// Guards the link between the skin files and the window code, which is made by control name alone.
// Each entry pairs a window with its skin folder, its file and the controls expected there, and a
// shared checker goes through them using this file's control factory. The test matters because the
// quick PDF window skips a control it cannot find: a renamed progress bar, for example, would just
// stop moving without any error.
const QString kSkin = QStringLiteral("skin/");
const QString kOther = QStringLiteral("skin/Language_Other/");

// The factory handed to the checker for class names found in the skins. The file list is created
// here and every other name goes to CreateSharedControl; without this case the pic_list
// expectation would depend on the shared factory knowing that class.
dui::CControlUI* MakeControl(const QString& className) {
  // Case is ignored, so the tag's spelling in a skin may differ in capitals.
  if (className.compare(QLatin1String(kFileListTag), Qt::CaseInsensitive) == 0) return new CMyDuiListviewUI;
  return CreateSharedControl(className);
}

TEST(ExportSkins, EachSkinHoldsTheControlsItsWindowUses) {
  // The expected class follows the lookup. In the quick PDF window opt_Horizontal is fetched as a
  // COptionUI and must be one, while Format_Picid is used only through CControlUI, so that base
  // class is enough. A new lookup by name in a window needs a new item here to be covered; options
  // that the quick PDF window reaches through their group are not listed.
  const std::vector<startup_test::WindowSkin> skins = {
      {"CPdfListWindow",
       {kSkin},
       QStringLiteral("PDF_PreviewDialog.xml"),
       {As<CMyDuiListviewUI>(u"pic_list"), As<dui::CContainerUI>(u"imgpanel")}},
      {"CPNGWindow",
       {kOther},
       QStringLiteral("PNGDialog.xml"),
       {As<dui::CProgressUI>(u"MProgressCtrl"), As<dui::CLabelUI>(u"Status"), As<CControlUI>(u"MProgress"),
        As<CControlUI>(u"closebtn"), As<CControlUI>(u"ButtonOK")}},
      {"CDUIPrintingDialog",
       {kOther},
       QStringLiteral("PrintDialog.xml"),
       {As<COptionUI>(u"PaperSize_Norm1"), As<COptionUI>(u"PaperSize_Custom1"),
        As<dui::CComboUI>(u"Combo_PaperSizeNorm"), As<dui::CEditUI>(u"Edit_Paper_Width"),
        As<dui::CEditUI>(u"Edit_Paper_Height"), As<COptionUI>(u"Paper_Hor1"), As<COptionUI>(u"Paper_Ver1"),
        As<dui::CEditUI>(u"Edit_PrintNum"), As<dui::CComboUI>(u"Combo_Printer"), As<dui::CContainerUI>(u"imgpanel"),
        As<CControlUI>(u"PrintBtn"), As<CControlUI>(u"PrintCancel"), As<CControlUI>(u"closebtn"),
        As<CControlUI>(u"Label_progress1"), As<CControlUI>(u"Label_progress2"), As<CControlUI>(u"Label_NoPrinter")}},
      {"CQuickPdfWindow",
       {kOther},
       QStringLiteral("QuickPDFDialog.xml"),
       {As<dui::CContainerUI>(u"imgpanel"), As<COptionUI>(u"opt_SetPageSize"), As<COptionUI>(u"opt_PDF_format"),
        As<dui::CProgressUI>(u"MProgressCtrl"), As<COptionUI>(u"opt_Horizontal"), As<dui::CLabelUI>(u"Status"),
        As<CControlUI>(u"Label_progress2"), As<CControlUI>(u"Format_Picid"), As<CControlUI>(u"txt_info"),
        As<CControlUI>(u"PaperSize"), As<CControlUI>(u"StandardOKButton"), As<CControlUI>(u"closebtn"),
        As<CControlUI>(u"MultiLayerOutput"), As<CControlUI>(u"SingleLayerOutput")}},
      {"CTiffWindow",
       {kOther},
       QStringLiteral("TiffDialog.xml"),
       {As<dui::CProgressUI>(u"MProgressCtrl"), As<dui::CLabelUI>(u"Status"), As<CControlUI>(u"MProgress"),
        As<COptionUI>(u"TiffColor"), As<COptionUI>(u"TiffColor_"), As<COptionUI>(u"TiffGray"),
        As<COptionUI>(u"TiffGray_"), As<COptionUI>(u"CompressNone"), As<COptionUI>(u"CompressNone_"),
        As<COptionUI>(u"CompressLZW"), As<COptionUI>(u"CompressLZW_"), As<COptionUI>(u"CompressJPEG"),
        As<COptionUI>(u"CompressJPEG_"), As<COptionUI>(u"CompressG4"), As<COptionUI>(u"CompressG4_")}},
  };
  startup_test::ExpectSkinsHoldTheirControls(skins, MakeControl);
}

}  // namespace
