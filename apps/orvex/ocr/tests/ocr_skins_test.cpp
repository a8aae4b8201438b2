// Every skin of the OCR and formula windows builds and holds each control its code looks up, of
// the class the code takes it as.
#include "skin_controls.h"

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/edit.h>
#include <dui/list.h>
#include <dui/treeview.h>

#include <gtest/gtest.h>

namespace {

using dui::CButtonUI;
using dui::CControlUI;
using startup_test::As;

// The one folder in each row's folder list; the XML names below are relative to it.
const QString kSkin = QStringLiteral("skin/");

// Each row gives a window class name, its skin folders, one XML file and the controls wanted from
// it. As<T> ties a control name to the class it must have: a push button needs CButtonUI, while
// CControlUI, the base class, suits controls used only for general things such as text or
// visibility. When a window starts looking up another control, its row needs the new name too.
TEST(OcrSkins, EachSkinHoldsTheControlsItsWindowUses) {
  const std::vector<startup_test::WindowSkin> skins = {
      {"CFormulaTaskWindow",
       {kSkin},
       QStringLiteral("FormulaTaskDialog.xml"),
       {As<dui::CListUI>(u"lstTask"), As<CButtonUI>(u"CancelAllBtn"), As<CButtonUI>(u"CancelCurrentBtn"),
        As<CButtonUI>(u"closebtn"), As<CButtonUI>(u"btnMoveToMainTask"), As<CControlUI>(u"labWarnning")}},
      {"CMainTaskWindow",
       {kSkin},
       QStringLiteral("MainTaskDialog.xml"),
       {As<dui::CContainerUI>(u"MainTaskTileLayout"), As<CButtonUI>(u"CancelCurrentBtn"),
        As<CButtonUI>(u"CancelAllBtn"), As<CControlUI>(u"labWarnning")}},
      {"COcrPromptWindowBefore",
       {kSkin},
       QStringLiteral("OcrPrompt.xml"),
       {As<dui::CEditUI>(u"edtSearch"), As<dui::CComboUI>(u"Combo_PDFQuality"), As<dui::CComboUI>(u"Combo_OCR"),
        As<dui::CTreeViewUI>(u"language_list"), As<CControlUI>(u"TransparentMask"), As<CControlUI>(u"Lang1_"),
        As<CControlUI>(u"LanguageShow"), As<CControlUI>(u"OcrPromptCheckButton"), As<CControlUI>(u"Edt_PDFQuality")}},
      {"CFormulaWebWindow", {kSkin}, QStringLiteral("FormulaWebWindow.xml"), {As<CControlUI>(u"lbl_window_title")}},
  };
  // The rows are plain data until this call; the shared helper does the checking.
  startup_test::ExpectSkinsHoldTheirControls(skins);
}

}  // namespace
