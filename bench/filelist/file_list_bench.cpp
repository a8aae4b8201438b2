// The file list: its first screen of thumbnails shown, against making the same thumbnail files on
// as many threads directly; loading 2,000 nodes, against adding 2,000 plain tree nodes.
#include "qt_application.h"
#include "controls/file_list.h"

#include "app_paths.h"
#include "support/bench_timing.h"
#include "image_files.h"
#include "thumbnail_pool.h"

#include <dui/dui.h>

#include <QApplication>
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <unistd.h>

namespace {

// Measures the file list control in a real window against a floor that does comparable work
// without it. Both benchmarks create a window from an inline skin holding the file list and a
// plain tree, pump events so that it settles, and hand two callables to against_floor: the list's
// work first, the floor second. The thumbnail benchmark works on JPEG pages written to disk once
// and shared, while the loading benchmark needs only path strings. Each closes its window and
// pumps until the handle is gone before the window object leaves scope.
constexpr int kPages = 20;

class ListWindow : public dui::WindowImplBase {
 public:
  CMyDuiListviewUI* List() { return static_cast<CMyDuiListviewUI*>(m_pm.FindControl(QStringLiteral("pic_list"))); }
  dui::CTreeViewUI* Plain() { return static_cast<dui::CTreeViewUI*>(m_pm.FindControl(QStringLiteral("plain"))); }

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("ListBench"); }
  QString GetSkinFolder() override { return QString(); }
  QString GetSkinFile() override {
    return QStringLiteral(
        "<Window size=\"480,720\"><HorizontalLayout><MyDuiListviewUI name=\"pic_list\" vscrollbar=\"true\"/>"
        "<TreeView name=\"plain\" vscrollbar=\"true\"/></HorizontalLayout></Window>");
  }
  // List() casts without a check, so the pic_list element has to be created here as a
  // CMyDuiListviewUI. Other tags get nullptr.
  dui::CControlUI* CreateControl(const QString& className) override {
    return className == QLatin1String(kFileListTag) ? new CMyDuiListviewUI : nullptr;
  }
};

// Camera-sized pages made once, and the thumbnail folder beside them.
struct Pages {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("orvex-filelist-bench-" + std::to_string(::getpid()));
  std::vector<std::u16string> paths;
  Pages() {
    std::filesystem::create_directories(root / "thumbs");
    // This sets a program-wide path, so the pages have to exist before the list is asked for
    // thumbnails.
    g_appPaths.thumbnailFolder = (root / "thumbs").u16string();
    for (int i = 0; i < kPages; ++i) {
      // Every page gets its own colour, and both varying channels stay within 0 to 255: at i = 19
      // they are 40 + 171 = 211 and 200 - 133 = 67.
      cv::Mat page(2448, 3264, CV_8UC3, cv::Scalar(40 + i * 9, 200 - i * 7, 120));
      // The noise gives the JPEG codec real detail to work on; a flat colour alone would compress
      // to almost nothing.
      cv::randu(page(cv::Rect(0, 0, 800, 600)), cv::Scalar::all(0), cv::Scalar::all(255));
      const std::filesystem::path path = root / ("IMG_" + std::to_string(1000 + i) + ".jpg");
      cv::imwrite(path.string(), page);
      paths.push_back(path.u16string());
    }
  }
  ~Pages() { std::filesystem::remove_all(root); }
};

// The pages are built on the first call and removed at program exit, so the cost of writing them
// falls outside the timed callables.
Pages& SharedPages() {
  static Pages pages;
  return pages;
}

// A node that does not exist yet counts as not shown, so this can be polled while the list is
// still filling.
bool Shown(CMyDuiListviewUI* list, int count) {
  for (int i = 0; i < count; ++i) {
    dui::CTreeNodeUI* node = list->GetNode(i);
    if (!node || node->FindSubControl(QStringLiteral("sub_ThumbImage"))->GetBkImage().isEmpty()) return false;
  }
  return true;
}

// The first pass covers the nodes from the top down to 12 below it.
void BM_FirstScreenOfThumbnails(benchmark::State& state) {
  EnsureQtApplication();
  Pages& pages = SharedPages();
  ListWindow window;
  window.Create(nullptr, QString(), dui::WS_POPUP | dui::WS_VISIBLE, 0);
  // The condition is never true, so this pumps events for the whole time limit.
  dui::WaitWhilePumping([] { return false; }, 100);
  CMyDuiListviewUI* list = window.List();
  // The top node plus those below it. The floor indexes pages.paths up to this number, so kPages
  // must not be smaller.
  const int firstScreen = CMyDuiListviewUI::kThumbnailsBelow + 1;
  const unsigned threads = GetThumbnailPool().WorkerCount();
  bench_timing::against_floor(
      state,
      [&] {
        list->LoadItems(pages.paths, 1, 0);
        dui::WaitWhilePumping([&] { return Shown(list, firstScreen); }, 60000);
      },
      [&] {
        // Each thread claims the next unclaimed index until firstScreen is reached, so no page is
        // made twice and a quick thread simply takes more of them.
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
          workers.emplace_back([&] {
            for (int i = next++; i < firstScreen; i = next++) {
              CreateThumbnailFile(
                  std::filesystem::path(pages.paths[i]),
                  std::filesystem::path(pages.root / "thumbs" / ("floor" + std::to_string(i) + ".jpg")));
            }
          });
        }
        // Joining ends the floor's work only when the last file is written, and keeps the captured
        // locals alive until then.
        for (std::thread& worker : workers) worker.join();
      });
  state.counters["threads"] = threads;
  window.Close();
  dui::WaitWhilePumping([&] { return window.GetHWND() == nullptr; }, 2000);
}
// Wall time is used because the thumbnails are made on other threads, whose CPU time the main
// thread's clock would miss.
BENCHMARK(BM_FirstScreenOfThumbnails)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_LoadTwoThousandNodes(benchmark::State& state) {
  EnsureQtApplication();
  ListWindow window;
  window.Create(nullptr, QString(), dui::WS_POPUP | dui::WS_VISIBLE, 0);
  dui::WaitWhilePumping([] { return false; }, 100);
  std::vector<std::u16string> paths;
  // Only ten different names occur among the 2,000 paths: i = 1234 gives /pages/IMG_4.jpg.
  for (int i = 0; i < 2000; ++i) paths.push_back(u"/pages/IMG_" + std::u16string(1, char16_t(u'0' + i % 10)) + u".jpg");
  CMyDuiListviewUI* list = window.List();
  dui::CTreeViewUI* plain = window.Plain();
  bench_timing::against_floor(
      state, [&] { list->LoadItems(paths, 0, 0); },
      [&] {
        // Without this the tree would grow by 2,000 nodes on every pass.
        plain->RemoveAll();
        for (int i = 0; i < 2000; ++i) {
          auto* node = new dui::CTreeNodeUI;
          node->SetItemText(QStringLiteral("IMG_%1.jpg").arg(i));
          plain->Add(node);
        }
      });
  window.Close();
  dui::WaitWhilePumping([&] { return window.GetHWND() == nullptr; }, 2000);
}
BENCHMARK(BM_LoadTwoThousandNodes)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
