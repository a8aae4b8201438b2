// The main window's tool groups: the page tools, everything after a scan or import, the colour
// buttons, the close button and the formula tool.
#include "main_window.h"

#include <startup.h>

// Switches the toolbar controls between their states by looking them up by name.
// FindToolbarControls caches the batch buttons in m_batchGroup, and EnableAllTools works on that
// cache, so the lookup must run after the skin's controls exist and before the tools are enabled.
// The remaining methods find their controls afresh at each call.
void MainWindow::FindToolbarControls() {
  m_batchGroup.clear();
  for (const char16_t* name :
       {u"batch_modal", u"batch_flip", u"batch_procut", u"batch_delete", u"batch_standard", u"batch_FillHole",
        u"batch_rename", u"batch_HueContrast", u"batch_Print", u"batch_watermark"}) {
    m_batchGroup.push_back(Find(name));
  }
}

void MainWindow::SetEditToolsEnabled(bool enable) {
  for (const char16_t* name : {u"t2_arrow", u"t4_lr", u"t4_ud", u"t4_121", u"t2_rect", u"t2_cut", u"t2_Rotate",
                               u"t2_Parameter", u"t2_NoiseManual", u"Toolbar_ColorMode", u"ParameterReset", u"Printer",
                               u"QuickOcr", u"t2_Formula", u"auxProcess", u"btnBarcode"}) {
    SetEnabled(name, enable);
  }
  // Disabling also releases the pressed tools, so none stays selected while it cannot be used.
  // Enabling does not bring the earlier choice back.
  if (!enable) {
    for (const char16_t* name :
         {u"t2_arrow", u"t2_rect", u"t2_cut", u"t2_Rotate", u"t2_Parameter", u"t2_NoiseManual"}) {
      Select(name, false);
    }
  }
  // The tool tab is hidden in both directions, also when the tools are being enabled.
  if (m_pToolTab) m_pToolTab->SetVisible(false);
}

// The empty list's card and the list itself each have an "Add files" button.
void MainWindow::SetImportEnabled(bool enable) {
  SetEnabled(u"AddFile", enable);
  SetEnabled(u"AddFileToList", enable);
}

void MainWindow::EnableAllTools() {
  SetEnabled(u"auxProcess", true);
  for (dui::CControlUI* control : m_batchGroup) {
    // The cache may hold null for a button the skin does not have, so each entry is tested.
    if (control) control->SetEnabled(true);
  }
  for (const char16_t* name : {u"pdf_quick", u"pdf_double", u"batch_ocr", u"batch_TIFF", u"batch_PNG", u"batch_BMP",
                               u"QuickOcr", u"btnBarcode", u"ProcessMode"}) {
    SetEnabled(name, true);
  }
  SetImportEnabled(true);
  EnableColorButtons(true);
  for (const char16_t* name : {u"t2_arrow", u"t4_lr", u"t4_ud", u"t4_121", u"t2_rect", u"t2_cut", u"t2_Rotate",
                               u"t2_Formula", u"t2_Parameter", u"Toolbar_ColorMode", u"ParameterReset", u"Printer"}) {
    SetEnabled(name, true);
  }
  // The arrow becomes the selected tool once it is enabled, and the display button is then set
  // from m_nDisplayMode, so the toolbar matches the current mode.
  Select(u"t2_arrow", true);
  ShowDisplayModeButton(m_nDisplayMode);
  for (const char16_t* name :
       {u"PicIntensity1", u"PicIntensity2", u"PicIntensity3", u"PicIntensity4", u"PicIntensity5"}) {
    SetEnabled(name, true);
  }
}

void MainWindow::EnableColorButtons(bool enable) {
  SetEnabled(u"pic_gray", enable);
  SetEnabled(u"pic_color", enable);
}

void MainWindow::DisableCloseButton() {
  SetEnabled(u"closebtn", false);
  // The root is asked to redraw so that the button's new state appears; there is no root before a
  // skin is loaded.
  if (dui::CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
}

void MainWindow::EnableCloseButton() {
  SetEnabled(u"closebtn", true);
  if (dui::CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
}

// The formula tool is offered on devices of the home market only.
void MainWindow::UpdateFormulaToolVisibility() {
  // The tool and its padding are switched together so that no gap remains. Both start hidden and
  // come back only when g_bOverseasDevice is 0.
  SetVisible(u"t2_Formula", false);
  SetVisible(u"t2_Formula_padding", false);
  if (g_bOverseasDevice == 0) {
    SetVisible(u"t2_Formula", true);
    SetVisible(u"t2_Formula_padding", true);
  }
}

// The list and its tip exclude each other: each call shows one and hides the other.
void MainWindow::ShowScannerListTip(bool show) {
  SetVisible(u"ScannerList", !show);
  SetVisible(u"ScannerListTip", show);
}
