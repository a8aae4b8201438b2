// Pages prepared on several threads reach their writer in order, a bounded number ahead of it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "export/ordered_pages.h"

namespace {

struct Case {
  const char* what;
  std::size_t pages;
  int workers;
  std::size_t ahead;
};

class OrderedPages : public testing::TestWithParam<Case> {};

// Pages that take random times to prepare still come in order, every one once, and no worker
// runs more than `ahead` pages past the one the writer waits for.
TEST_P(OrderedPages, ComeInOrderAndNeverRunFarAhead) {
  const Case c = GetParam();
  std::atomic<std::size_t> written{0};
  std::atomic<std::size_t> furthest_ahead{0};
  std::vector<std::size_t> order;
  PrepareInOrder<std::size_t>(
      c.pages, c.workers, c.ahead,
      [&](std::size_t i) {
        const std::size_t distance = i - written.load();
        std::size_t seen = furthest_ahead.load();
        while (distance > seen && !furthest_ahead.compare_exchange_weak(seen, distance)) {
        }
        std::mt19937 random(static_cast<unsigned>(i));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        return i * 10;
      },
      [&](std::size_t i, std::size_t& page) {
        EXPECT_EQ(page, i * 10);
        order.push_back(i);
        written = i + 1;
        return true;
      });
  ASSERT_EQ(order.size(), c.pages);
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
  EXPECT_LT(furthest_ahead.load(), std::max<std::size_t>(c.ahead, 1));
}

INSTANTIATE_TEST_SUITE_P(Runs, OrderedPages,
                         testing::Values(Case{"none", 0, 4, 8}, Case{"one_page", 1, 8, 8},
                                         Case{"more_workers_than_pages", 5, 16, 32},
                                         Case{"many_pages_few_ahead", 200, 8, 3}, Case{"one_worker", 30, 1, 2},
                                         Case{"nothing_ahead_asked", 20, 4, 0}),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.what; });

TEST(OrderedPagesStop, AFalseWriteStopsPreparingAndAThrowReachesTheCaller) {
  std::atomic<int> prepared{0};
  std::size_t last_written = 0;
  PrepareInOrder<int>(
      1000, 4, 8,
      [&](std::size_t) {
        ++prepared;
        return 0;
      },
      [&](std::size_t i, int&) {
        last_written = i;
        return i < 9;
      });
  EXPECT_EQ(last_written, 9u);
  EXPECT_LE(prepared.load(), 10 + 8);

  std::vector<std::size_t> written;
  EXPECT_THROW(PrepareInOrder<int>(
                   50, 4, 8,
                   [](std::size_t i) {
                     if (i == 7) throw std::runtime_error("page 7");
                     return 0;
                   },
                   [&](std::size_t i, int&) {
                     written.push_back(i);
                     return true;
                   }),
               std::runtime_error);
  EXPECT_EQ(written.size(), 7u);  // every page before the one that failed, none after it
}

}  // namespace
