// The camera host control's barcodes: each batch the engine reads, and the barcode window it feeds.
#include <algorithm>

#include "foundation/program_messages.h"
#include "scanning/preview_camera_control.h"
#include "scanning/preview_camera_control_rules.h"

// Turns the engine's barcode batches into distinct texts and shows them in a popup when one is
// open. OnBarcodes copies the records and frees the engine's buffer, then hands the texts to the
// window and keeps them for BarcodeTexts. The window is held in m_pBarcodeWnd, which the three
// methods below create, close and clear.
void PreviewCameraControl::OnBarcodes(WPARAM wParam, LPARAM lParam) {
  auto* records = reinterpret_cast<BARCODE_DATA*>(lParam);
  if (!records) return;
  // An empty batch still brings a buffer to free; the texts of the batch before stay.
  if (wParam == 0) {
    if (m_pCamDevice) m_pCamDevice->TAVO_Free(records);
    return;
  }
  m_barcodeBatch.assign(records, records + wParam);
  if (m_pCamDevice) m_pCamDevice->TAVO_Free(records);
  std::vector<std::u16string> texts;
  for (const BARCODE_DATA& record : m_barcodeBatch) {
    std::u16string text = BarcodeText(record);
    // Keeps the order of first reading: A, B, A becomes A, B.
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
  }
  if (m_pBarcodeWnd) m_pBarcodeWnd->AddBarcodes(texts);
  m_barcodeTexts = std::move(texts);
}

void PreviewCameraControl::ShowBarcodeWindow() {
  CloseBarcodeWindow();
  m_pBarcodeWnd = std::make_unique<CBarcodeWnd>();
  m_pBarcodeWnd->SetNotifyWindow(GetHWND());
  if (!m_pBarcodeWnd->Create(nullptr, QString(), dui::WS_POPUP | dui::WS_VISIBLE | dui::UI_WNDSTYLE_DIALOG,
                             dui::WS_EX_TOPMOST)) {
    m_pBarcodeWnd.reset();
    return;
  }
  m_pBarcodeWnd->CenterWindow();
  const RECT preview = CWindowWnd::GetWindowRect();
  const RECT own = m_pBarcodeWnd->GetWindowRect();
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  // With a preview from 100 to 1100 and a window 400 wide, the left edge is 100 + (1000 - 400) / 2
  // = 400.
  m_pBarcodeWnd->SetWindowPos(preview.left + (preview.right - preview.left - width) / 2, preview.bottom - height, width,
                              height);
  m_pBarcodeWnd->ShowWindow(true, false);
}

void PreviewCameraControl::CloseBarcodeWindow() {
  if (!m_pBarcodeWnd) return;
  // The handle is already gone if the user closed the window, and then only the object is left to
  // delete.
  if (m_pBarcodeWnd->GetHWND()) m_pBarcodeWnd->SendMessage(dui::WM_CLOSE);
  m_pBarcodeWnd.reset();
}

// A window replaced meanwhile reports its close late; only a window that is gone is deleted.
void PreviewCameraControl::OnBarcodeWindowClosed() {
  if (m_pBarcodeWnd && !m_pBarcodeWnd->GetHWND()) m_pBarcodeWnd.reset();
}
