// Workers for parallel work fit the cores the process may use, the items and the memory.
#include <gtest/gtest.h>
#include <sched.h>

#include <win/capacity.h>

namespace {

TEST(Capacity, WorkersFitCoresItemsAndMemory) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const int cores = win::available_cores();
  const std::size_t memory = win::available_memory();
  EXPECT_EQ(cores, CPU_COUNT(&two));
  EXPECT_EQ(win::workers_that_fit(100, 0), cores);
  EXPECT_EQ(win::workers_that_fit(1, 0), 1);
  EXPECT_EQ(win::workers_that_fit(0, 0), 1);
  ASSERT_GT(memory, 0u);
  // Memory for one item (what is available moves a little meanwhile) gives one worker; none
  // fitting gives one too.
  EXPECT_EQ(win::workers_that_fit(100, memory), 1);
  EXPECT_EQ(win::workers_that_fit(100, memory * 4), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace
