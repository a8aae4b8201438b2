// Showing a 4608 x 3456 page in the main window (load, layout, first paint) against decoding the
// same JPEG with libjpeg-turbo alone; a quarter turn of the shown page saved over its file
// (turn, encode, density stamp, reload, thumbnail) against reading and decoding the page's file as
// it is then, turning and encoding it with libjpeg-turbo and OpenCV at the quality the page is
// saved with. Run under Xvfb or with QT_QPA_PLATFORM=offscreen. No message box is ever shown: the
// window's questions are answered "cancel" and end the benchmark with an error that names them.
#include <app_paths.h>
#include <bench_support/brief_run.h>
#include <benchmark/benchmark.h>
#include <conctrl_ini.h>
#include <dui/paint_manager.h>
#include <dui/runtime.h>
#include <logger.h>
#include <page_list.h>
#include <program_globals.h>
#include <public_data.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <win/text.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "imageviews/image_control_ex.h"
#include "main_window.h"
#include "main_window_page_rules.h"
#include "main_window_subjects.h"
#include "support/bench_timing.h"

namespace {

namespace fs = std::filesystem;
using bench_timing::against_floor;

std::u16string Wide(const fs::path& path) { return win::utf8_to_utf16(path.string()); }

// A box would wait for a user who is not there (a save that failed on a full disk once hung the
// run): each question is printed and answered "cancel", and the benchmark fails with it.
class AnsweredPrompts : public IUserPrompts {
 public:
  int Ask(HWND, const QString& text, int, bool) override {
    std::fprintf(stderr, "mainwindow_bench: the main window asked \"%s\"\n", text.toUtf8().constData());
    if (asked.isEmpty()) asked = text;
    return 2;
  }
  void ShowTrayNotice(const QString&, const QString&, int) override {}
  void ShowCopyTip(HWND, POINT) override {}

  // The first question asked, empty while there was none.
  QString asked;
};

// The program's folders in a temporary home, a page picture and the main window showing it.
struct Scene {
  Scene() : root(fs::temp_directory_path() / ("main-window-bench-" + std::to_string(::getpid()))) {
    static int argc = 1;
    static char name[] = "mainwindow_bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
      qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
      new QApplication(argc, argv);
      dui::InstallMessageBackend();
      dui::CPaintManagerUI::SetInstance(QStringLiteral(ORVEX_PROGRAM_DIR "/"));
    }
    for (const char* folder : {"roaming", "temp", "base4imp", "storage", "log", "in"}) {
      fs::create_directories(root / folder);
    }
    roamingAppDataFolder = Wide(root / "roaming");
    g_appPaths.tempFolder = Wide(root / "temp") + u"/";
    g_appPaths.base4impFolder = Wide(root / "base4imp");
    g_appPaths.storageFolder = Wide(root / "storage");
    storageFolderReady = 1;
    // The bench asks no service.
    g_nAllowNetwork = 0;
    g_conctrlIni.Init(Wide(root / "no-template") + u"/", CPublicData::GetInfoPath(), u"config.ini");
    g_logger.Open((root / "log").string().append("/").c_str());
    cv::Mat page(3456, 4608, CV_8UC3);
    cv::randu(page, cv::Scalar(120, 120, 120), cv::Scalar(250, 250, 250));
    std::vector<std::u16string> files;
    for (const char* file : {"a.jpg", "b.jpg"}) {
      cv::imwrite((root / "in" / file).string(), page, {cv::IMWRITE_JPEG_QUALITY, 90});
      files.push_back(Wide(root / "in" / file));
    }
    std::ifstream in(root / "in" / "a.jpg", std::ios::binary);
    jpeg.assign(std::istreambuf_iterator<char>(in), {});
    MainWindowSubjects subjects;
    subjects.prompts = &prompts;
    window = std::make_unique<MainWindow>(u"", subjects);
    window->Create(nullptr, QStringLiteral("Tavo Orvex"), dui::UI_WNDSTYLE_FRAME, 0);
    window->ShowWindow(true, true);
    dui::WaitWhilePumping([&] { return window->IsKeyboardReady() == 1; }, 10000);
    window->ImportFiles(files);
    dui::WaitWhilePumping([&] { return window->GetFileListCount() == 2 && window->GetCurrentPage() == 0; }, 60000);
    dui::WaitWhilePumping([] { return false; }, 300);
  }
  ~Scene() {
    if (dui::IsWindow(window->GetHWND())) window->SendMessage(dui::WM_CLOSE);
    dui::WaitWhilePumping([] { return false; }, 50);
    window.reset();
    g_vecImageUnits.clear();
    g_nCurrentPage = -1;
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  void show(int index) {
    window->ShowPage(index, 1 - index);
    const QImage painted = window->GetPaintManager().RenderToImage();
    benchmark::DoNotOptimize(painted.constBits());
  }

  // Into an image whose pixels are not cleared first, as a decoder's caller would have them.
  static cv::Mat decode(const std::vector<unsigned char>& bytes) {
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    tjDecompressHeader3(decoder, bytes.data(), bytes.size(), &width, &height, &subsampling, &colourspace);
    cv::Mat pixels(height, width, CV_8UC3);
    tjDecompress2(decoder, bytes.data(), bytes.size(), pixels.data, width, 0, height, TJPF_BGR, 0);
    tjDestroy(decoder);
    return pixels;
  }

  // After the first save the page's file is no longer the imported one: it holds what the last
  // save encoded. Empty when there is no page or its file cannot be read.
  static std::vector<unsigned char> current_page_file() {
    const int current = g_nCurrentPage.load();
    const auto page = current >= 0 ? g_vecImageUnits.copy(static_cast<std::size_t>(current)) : std::nullopt;
    if (!page) return {};
    std::ifstream in(win::utf16_to_utf8(page->filePath), std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (!in || size <= 0) return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
    return bytes;
  }

  // Whether the window asked something; then the benchmark ends with an error naming it.
  bool asked(benchmark::State& state) const {
    if (prompts.asked.isEmpty()) return false;
    state.SkipWithError(("the main window asked \"" + prompts.asked.toStdString() + "\"").c_str());
    return true;
  }

  fs::path root;
  std::vector<unsigned char> jpeg;
  AnsweredPrompts prompts;
  std::unique_ptr<MainWindow> window;
};

void BM_ShowPage(benchmark::State& state) {
  Scene scene;
  if (scene.asked(state)) return;
  int index = 1;
  against_floor(
      state,
      [&] {
        scene.show(index);
        index = 1 - index;
        scene.asked(state);
      },
      [&] { benchmark::DoNotOptimize(Scene::decode(scene.jpeg).data); });
}
BENCHMARK(BM_ShowPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_support::iterations(10));

void BM_RotateAndSave(benchmark::State& state) {
  Scene scene;
  if (scene.asked(state)) return;
  if (Scene::current_page_file().empty()) {
    state.SkipWithError("the shown page's file cannot be read");
    return;
  }
  scene.window->OnRotateToolClick();
  against_floor(
      state,
      [&] {
        scene.window->OnRotateRight90Click();
        scene.window->OnRotateSaveClick();
        scene.window->OnRotateToolClick();
        scene.asked(state);
      },
      [&] {
        const cv::Mat page = Scene::decode(Scene::current_page_file());
        cv::Mat turned;
        cv::rotate(page, turned, cv::ROTATE_90_CLOCKWISE);
        std::vector<unsigned char> encoded;
        cv::imencode(".jpg", turned, encoded, {cv::IMWRITE_JPEG_QUALITY, main_window_pages::kDefaultSaveQuality});
        benchmark::DoNotOptimize(encoded.data());
      });
}
BENCHMARK(BM_RotateAndSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_support::iterations(6));

}  // namespace
