// Calls from several threads at once, as the image-processing server makes them: every
// call succeeds and writes what the same call writes alone.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <thread>

using namespace jwapp_test;

TEST(Concurrency, SimultaneousCutsUnfoldsAndConversionsMatchLoneCalls) {
  TempFolder folder;
  std::mt19937 random(71);
  // Large enough that the picture, the cut page and its finished copy all live in memory
  // the library keeps from call to call, which the calls at once draw from together.
  SceneStyle style;
  style.frame = {2600, 1950};
  Scene scene = place_page(render_page({}, random).image, style, random);
  Spread spread = render_spread({}, random);
  save(folder.file("page.jpg"), scene.picture);
  save(folder.file("spread.jpg"), spread.picture);
  const auto page = wide(folder.file("page.jpg")), book = wide(folder.file("spread.jpg"));
  // One job: a cut, a two-half unfold and a colour conversion into files named by index.
  auto job = [&](int index) {
    auto out = [&](const char* name) { return wide(folder.file(std::to_string(index) + name)); };
    IMG_PROCESS_PARAM param = param_with(JW_COLOR_BLACK_WHITE);
    PageCorners corners{};
    int results =
        JW_CutSinglePageWithBase(page.c_str(), out("_b.png").c_str(), out("_t.png").c_str(), &param, &corners);
    results |= JW_UnfoldPage2HalfByEdge_W(book.c_str(), out("_bl.png").c_str(), out("_br.png").c_str(),
                                          out("_tl.png").c_str(), out("_tr.png").c_str(), &param);
    results |= JW_ColorConvert(page.c_str(), out("_c.png").c_str(), &param);
    return results;
  };
  ASSERT_EQ(job(0), JW_OK);
  const int threads = 4;
  std::vector<int> results(threads + 1, -1);
  std::vector<std::thread> workers;
  for (int i = 1; i <= threads; ++i) workers.emplace_back([&, i] { results[i] = job(i); });
  for (auto& worker : workers) worker.join();
  for (int i = 1; i <= threads; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i], JW_OK);
    for (const char* name : {"_b.png", "_t.png", "_bl.png", "_br.png", "_tl.png", "_tr.png", "_c.png"}) {
      cv::Mat alone = cv::imread(folder.file(std::string("0") + name).string(), cv::IMREAD_UNCHANGED);
      cv::Mat together = cv::imread(folder.file(std::to_string(i) + name).string(), cv::IMREAD_UNCHANGED);
      ASSERT_EQ(alone.size(), together.size()) << name;
      EXPECT_EQ(cv::norm(alone, together, cv::NORM_INF), 0.0) << name;
    }
  }
}
