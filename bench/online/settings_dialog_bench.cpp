// The options dialog opened to its first paint (skin, window start, the queued switch to the
// software page, network use off) against a window built from the same skin that does nothing
// of its own, opened to its first paint, each in turn in the same run. Goal: x_floor at most 1.5.
#include "qt_application.h"
#include "foundation/conctrl_ini.h"
#include "foundation/plain_dialog.h"
#include "foundation/program_globals.h"
#include "online/settings_dialog.h"
#include "support/bench_timing.h"

#include <dui/dui.h>
#include <dui/runtime.h>

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

constexpr DWORD kStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;

// The skin alone: built, laid out and painted, with no window start of its own.
class SkinOnlyDialog : public CPlainDialog {
 public:
  SkinOnlyDialog() : CPlainDialog(QStringLiteral("skin/Language_Other/"), QStringLiteral("SettingNew.xml")) {}
  void Notify(dui::TNotifyUI& msg) override {
    if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) isStarted = true;
  }
  bool isStarted = false;

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("SkinOnly"); }
};

// Done once the queued switch to the software page has run.
class TimedSettingDialog : public CSettingDialogUnfinished {
 public:
  TimedSettingDialog() : CSettingDialogUnfinished(QStringLiteral("SettingNew.xml"), nullptr, nullptr) {}
  void Notify(dui::TNotifyUI& msg) override {
    CSettingDialogUnfinished::Notify(msg);
    if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_SELECTCHANGED) && msg.pSender &&
        msg.pSender->GetName() == u"Settings_System_SoftwareVersion")
      isStarted = true;
  }
  bool isStarted = false;
};

template <typename Dialog>
void OpenToFirstPaint() {
  Dialog dialog;
  if (!dialog.Create(nullptr, QStringLiteral("选项设置"), kStyle, 264)) return;
  dui::WaitWhilePumping([&] { return dialog.isStarted; }, 10000);
  dialog.GetWidget()->repaint();
}

void BM_SettingsDialogToFirstPaint(benchmark::State& state) {
  EnsureQtApplication("offscreen", ORVEX_PROGRAM_DIR "/");
  const std::filesystem::path info =
      std::filesystem::temp_directory_path() / ("orvex-settings-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(info);
  g_conctrlIni.Init(QStringLiteral(ORVEX_PROGRAM_DIR "/").toStdU16String(),
                    QString::fromStdString(info.string() + "/").toStdU16String(), u"config.ini");
  g_nAllowNetwork = 0;
  g_vecLanguageCodes = {u"eng", u"zho"};
  g_vecLanguageNames = {u"English", u"简体中文"};
  g_strLanguageCode = u"eng";
  bench_timing::against_floor(state, OpenToFirstPaint<TimedSettingDialog>, OpenToFirstPaint<SkinOnlyDialog>);
  std::filesystem::remove_all(info);
}
BENCHMARK(BM_SettingsDialogToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
