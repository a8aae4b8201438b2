// Calls from several threads at once, as the image-processing server makes them, and calls
// after others: every call succeeds and writes what the same call writes alone.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <thread>

using namespace jwapp_test;

namespace {

// One job: a cut, a two-half unfold and a colour conversion of the two pictures, into files
// named by the prefix; the results of the three calls or'ed together.
int cut_unfold_and_convert(const TempFolder& folder, const std::string& prefix, const std::u16string& page,
                           const std::u16string& book) {
  auto out = [&](const char* name) { return wide(folder.file(prefix + name)); };
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_BLACK_WHITE);
  PageCorners corners{};
  int results = JW_CutSinglePageWithBase(page.c_str(), out("_b.png").c_str(), out("_t.png").c_str(), &param, &corners);
  results |= JW_UnfoldPage2HalfByEdge_W(book.c_str(), out("_bl.png").c_str(), out("_br.png").c_str(),
                                        out("_tl.png").c_str(), out("_tr.png").c_str(), &param);
  results |= JW_ColorConvert(page.c_str(), out("_c.png").c_str(), &param);
  return results;
}

void expect_same_outputs(const TempFolder& folder, const std::string& alone, const std::string& other) {
  for (const char* name : {"_b.png", "_t.png", "_bl.png", "_br.png", "_tl.png", "_tr.png", "_c.png"}) {
    cv::Mat first = cv::imread(folder.file(alone + name).string(), cv::IMREAD_UNCHANGED);
    cv::Mat second = cv::imread(folder.file(other + name).string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(first.size(), second.size()) << name;
    EXPECT_EQ(cv::norm(first, second, cv::NORM_INF), 0.0) << name;
  }
}

}  // namespace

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
  auto job = [&](int index) { return cut_unfold_and_convert(folder, std::to_string(index), page, book); };
  ASSERT_EQ(job(0), JW_OK);
  const int threads = 4;
  std::vector<int> results(threads + 1, -1);
  std::vector<std::thread> workers;
  for (int i = 1; i <= threads; ++i) workers.emplace_back([&, i] { results[i] = job(i); });
  for (auto& worker : workers) worker.join();
  for (int i = 1; i <= threads; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i], JW_OK);
    expect_same_outputs(folder, "0", std::to_string(i));
  }
}

// Memory kept from one call serves the next, also one in another thread and for a picture
// of another kind, which leaves part of the block beyond the picture: nothing of what the
// block held there may reach the output (OpenCV's filters had read it as the rows below).
TEST(KeptMemory, SpreadsSplitSideBySideWriteWhatEachWritesAlone) {
  TempFolder folder;
  std::vector<std::u16string> books;
  // Drawn books whose outlines reach the frame, where reading past the picture tells.
  for (const unsigned seed : {864u, 800u, 801u, 802u, 803u, 804u}) {
    std::mt19937 random(seed);
    const SpreadStyle style = drawn_cut_spread_style(random);
    const std::string name = "book" + std::to_string(seed) + ".jpg";
    save(folder.file(name), render_spread(style, random).picture);
    books.push_back(wide(folder.file(name)));
  }
  auto split = [&](std::size_t book, const std::string& prefix) {
    auto out = [&](const char* name) { return wide(folder.file(prefix + name)); };
    IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
    return JW_UnfoldPage2HalfByEdge_W(books[book].c_str(), out("_bl.png").c_str(), out("_br.png").c_str(),
                                      out("_tl.png").c_str(), out("_tr.png").c_str(), &param);
  };
  // Files of a split alone and of one in a thread.
  auto name_of = [](const char* who, int thread, std::size_t book) {
    char name[48];
    std::snprintf(name, sizeof name, "%s%d_%zu", who, thread, book);
    return std::string(name);
  };
  for (std::size_t book = 0; book < books.size(); ++book) ASSERT_EQ(split(book, name_of("alone", 0, book)), JW_OK);
  const int threads = 8;
  std::vector<int> results(threads, JW_OK);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (std::size_t i = 0; i < books.size(); ++i) {
        const std::size_t book = (i + std::size_t(t)) % books.size();
        results[t] |= split(book, name_of("thread", t, book));
      }
    });
  for (auto& worker : workers) worker.join();
  for (int t = 0; t < threads; ++t)
    for (std::size_t book = 0; book < books.size(); ++book) {
      SCOPED_TRACE(name_of("thread", t, book));
      EXPECT_EQ(results[t], JW_OK);
      for (const char* side : {"_bl.png", "_br.png"}) {
        cv::Mat alone = cv::imread(folder.file(name_of("alone", 0, book) + side).string(), cv::IMREAD_UNCHANGED);
        cv::Mat together = cv::imread(folder.file(name_of("thread", t, book) + side).string(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(alone.size(), together.size()) << side;
        EXPECT_EQ(cv::norm(alone, together, cv::NORM_INF), 0.0) << side;
      }
    }
}
