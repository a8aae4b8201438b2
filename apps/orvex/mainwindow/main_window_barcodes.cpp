// The main window's barcode window: the codes of the shown page, read when the barcode button is
// turned on.
#include <barcode_wnd.h>
#include <public_data.h>

#include "main_window_program_subjects.h"

namespace {
// WS_EX_WINDOWEDGE
constexpr DWORD kWindowEdge = 0x100;
}  // namespace

ProgramBarcodes::ProgramBarcodes() = default;

ProgramBarcodes::~ProgramBarcodes() { Close(); }

void ProgramBarcodes::Close() {
  if (!m_window) return;
  if (m_window->GetHWND()) m_window->SendMessage(dui::WM_CLOSE);
  m_window.reset();
}

bool ProgramBarcodes::Show(HWND notify, const std::u16string& page_file) {
  Close();
  std::vector<std::u16string> codes = CPublicData::DecodeBarcodes(page_file.c_str());
  if (codes.empty()) return false;
  auto window = std::make_unique<CBarcodeWnd>();
  window->SetTranslucent(0);
  window->AddBarcodes(std::move(codes));
  window->SetNotifyWindow(notify);
  if (!window->Create(notify, QString(), dui::WS_POPUP | dui::WS_VISIBLE | dui::UI_WNDSTYLE_DIALOG, kWindowEdge)) {
    return false;
  }
  window->CenterWindow();
  window->ShowWindow(true, true);
  m_window = std::move(window);
  return true;
}
