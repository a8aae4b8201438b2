// The program's web window opener: the web-engine module is loaded when the first window runs,
// not at start, where its libraries would double the time to the splash. For the same reason the
// GL context the engine's windows share is made here, not before the splash (it loads the GL
// driver).
#include "ocr/formula_web_windows.h"

#include <QCoreApplication>
#include <QOpenGLContext>

#include <typeinfo>

#include "foundation/logger.h"
#include "foundation/main_window_start.h"
#include "foundation/message_box.h"
#include "foundation/module_entry.h"
#include "foundation/plain_dialog.h"
#include "foundation/program_settings.h"
#include "foundation/text_lookup.h"
#include "ocr/formula_net_request.h"
#include "ocr/formula_service_exchange.h"
#include "ocr/formula_web_bridge.h"

// Qt GUI's own context that every later one shares, which the web engine requires; Qt sets it up
// in the application's constructor when asked before it, and exports these for the engine.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// Before the engine is loaded: without the shared context it fails on its first page. A context
// that cannot be made stays invalid, and the engine then draws without the GPU.
void ShareGlContexts() {
  if (qt_gl_global_share_context() != nullptr) return;
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  auto* context = new QOpenGLContext(QCoreApplication::instance());
  context->create();
  qt_gl_set_global_share_context(context);
}

// What the module takes from the program that loads it, one piece of each of its files: named
// here so that every program linking this opener holds them, whether its own code calls them or
// not (the opener test loads the module into a program that calls none).
[[gnu::used]] const void* const kTakenByTheModule[] = {
    reinterpret_cast<const void*>(&formula_web_command),
    reinterpret_cast<const void*>(&formula_redacted),
    &NetRequestKind,
    &g_hMainWnd,
    &g_logger,
    reinterpret_cast<const void*>(&DuiMessageBox),
    reinterpret_cast<const void*>(&TranslateText),
    reinterpret_cast<const void*>(&program_settings::text),
    &typeid(CPlainDialog),
};

class LoadedFormulaWebWindows : public IFormulaWebWindows {
 public:
  bool IsOpen() const override { return m_windows && m_windows->IsOpen(); }
  void Run(HWND owner, int page) override {
    if (Load()) m_windows->Run(owner, page);
  }
  void Close() override {
    if (m_windows) m_windows->Close();
  }
  void RunScript(const std::string& script) override {
    if (m_windows) m_windows->RunScript(script);
  }
  void SetTitle(const std::u16string& title) override {
    if (m_windows) m_windows->SetTitle(title);
  }
  void ShowGoBack(bool visible) override {
    if (m_windows) m_windows->ShowGoBack(visible);
  }
  void GoBack() override {
    if (m_windows) m_windows->GoBack();
  }

 private:
  // The module stays loaded until the program ends: the web engine cannot be started twice in
  // one process.
  bool Load() {
    if (m_windows) return true;
    if (m_failed) return false;
    ShareGlContexts();
    // Found like a library the program links: through its run path, the program folder.
    const ModuleEntry found = OpenModuleEntry(kFormulaWebModule, kFormulaWebWindowsEntry);
    if (!found.entry) {
      g_logger.LogError("[%s--%d]the web engine cannot be loaded: %s", __func__, __LINE__, found.error.c_str());
      m_failed = true;
      return false;
    }
    using Entry = IFormulaWebWindows* (*)();
    m_windows.reset(reinterpret_cast<Entry>(found.entry)());
    return true;
  }

  std::unique_ptr<IFormulaWebWindows> m_windows;
  bool m_failed = false;
};

}  // namespace

std::unique_ptr<IFormulaWebWindows> MakeFormulaWebWindows() { return std::make_unique<LoadedFormulaWebWindows>(); }
