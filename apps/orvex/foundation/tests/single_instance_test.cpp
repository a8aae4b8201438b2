// Single instance: a second holder is refused and reaches the first, which is asked to come
// to the front; after a release a new copy is first again.
#include "single_instance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

namespace {

std::string UniqueName() { return "Tavo Orvex test " + std::to_string(::getpid()); }

TEST(SingleInstance, SecondCopyAsksTheFirstToComeToTheFront) {
  std::atomic<int> raised{0};
  SingleInstance first(UniqueName(), [&] { ++raised; });
  ASSERT_TRUE(first.is_first());

  SingleInstance second(UniqueName(), [] { FAIL() << "a later copy serves nothing"; });
  EXPECT_FALSE(second.is_first());
  EXPECT_TRUE(second.ask_first_to_raise());
  EXPECT_TRUE(second.ask_first_to_raise());
  EXPECT_EQ(raised, 2);

  first.release();
  SingleInstance restarted(UniqueName(), nullptr);
  EXPECT_TRUE(restarted.is_first());
}

TEST(SingleInstance, NobodyToAskGivesFalse) {
  SingleInstance lone(UniqueName() + " lone", nullptr);
  ASSERT_TRUE(lone.is_first());
  lone.release();
  EXPECT_FALSE(lone.ask_first_to_raise());
}

}  // namespace
