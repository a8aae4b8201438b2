// The web window opener of the web-engine module: one account-pages window at a time, run modally
// over its owner.
#include "ocr/formula_web_windows.h"

#include <dui/window.h>

#include "ocr/formula_web_window.h"

namespace {

// WS_EX_WINDOWEDGE.
constexpr DWORD kWindowEdge = 0x100;

class FormulaWebWindows : public IFormulaWebWindows {
 public:
  bool IsOpen() const override { return m_window != nullptr; }
  void Run(HWND owner, int page) override {
    if (m_window) return;
    CFormulaWebWindow window(QStringLiteral("FormulaWebWindow.xml"), owner, page);
    if (!window.Create(owner, QStringLiteral("FormulaWebWindow"), dui::UI_WNDSTYLE_DIALOG, kWindowEdge)) return;
    m_window = &window;
    window.CenterWindow();
    window.ShowModal();
    m_window = nullptr;
  }
  void Close() override {
    if (m_window) m_window->Close(1);
  }
  void RunScript(const std::string& script) override {
    if (m_window) m_window->NativeToRunJs(script);
  }
  void SetTitle(const std::u16string& title) override {
    if (m_window) m_window->SetWindowTitle(title);
  }
  void ShowGoBack(bool visible) override {
    if (m_window) m_window->ShowGoBack(visible);
  }
  void GoBack() override {
    if (m_window) m_window->GoBack();
  }

 private:
  CFormulaWebWindow* m_window = nullptr;
};

}  // namespace

// The module's entry, found by name (kFormulaWebWindowsEntry); the caller owns the opener.
extern "C" IFormulaWebWindows* orvex_formula_web_windows_create() { return new FormulaWebWindows; }
