// The message push from the request to the pushed-message window on screen, with a 2 MB picture
// from the test server, against decoding that picture alone, in the same run.
#include "qt_application.h"
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <dui/paint_manager.h>
#include <dui/runtime.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "online/message_push_check.h"
#include "app_paths.h"
#include "test_server.h"

namespace {

// The service answers with a news item whose picture is a 2 MB PNG of noise.
struct Service {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orvex-push-bench-" + std::to_string(::getpid()));
  http::test::TestCertificates certificates{folder / "certificates"};
  http::test::TestServer server{certificates, "good"};
  std::filesystem::path picture = server.folder() / "files" / "news.png";

  Service() {
    std::filesystem::create_directories(picture.parent_path());
    QImage image(820, 820, QImage::Format_RGB32);
    std::mt19937 noise(7);
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) row[x] = 0xFF000000u | (noise() & 0xFFFFFFu);
    }
    image.save(QString::fromStdString(picture.string()));
    std::ofstream(server.folder() / "push-reply")
        << R"({"msg_code":100,"news_id":1,"msg":"news","img_url":")" << server.base() << "/files/news.png\"}";
    std::ofstream(folder / "program.ini") << "[Services]\nScannerService = " << server.base()
                                          << "/\n[Tls]\nCaFile = " << certificates.ca().string() << "\n";
    ::setenv("ORVEX_PROGRAM_INI", (folder / "program.ini").c_str(), 1);
    roamingAppDataFolder = folder.u16string();
  }
  ~Service() {
    server.stop();
    std::filesystem::remove_all(folder);
  }
};

Service& service() {
  static Service instance;
  return instance;
}

class Host : public IMessagePushHost {
 public:
  void SetSoftwareStateFlag(int) override {}
  void SetFirmwareStateFlag(int) override {}
  void ShowSettingRedDot() override {}
  HWND GetPushWindowParent() override { return nullptr; }
};

// Closes the pushed-message window once it is on screen; true when it was.
bool CloseShownWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible() || widget->objectName() != u"MsgPushWindow") continue;
    widget->close();
    return true;
  }
  return false;
}

void BM_PushToWindowOnScreen(benchmark::State& state) {
  EnsureQtApplication("offscreen", ORVEX_PROGRAM_DIR "/");
  service();
  Host host;
  for (auto _ : state) {
    CMessagePushCheck check;
    bool shown = false;
    // The window runs a modal loop of its own: a timer, not a waiting condition, sees it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { shown = CloseShownWindow() || shown; });
    poll.start(1);
    check.StartCheckMessagePush(&host);
    dui::WaitWhilePumping([&] { return check.IsDone(); }, 30000);
    if (!shown) state.SkipWithError("no window");
  }
}
BENCHMARK(BM_PushToWindowOnScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_DecodePictureAlone(benchmark::State& state) {
  const QString file = QString::fromStdString(service().picture.string());
  for (auto _ : state) {
    QImage image;
    if (!image.load(file)) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_DecodePictureAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
