// The still-picture pairs by table: first, second, neither, second alone, and a pair still held.
#include <gtest/gtest.h>

#include <vector>

#include "image_pairs.h"

namespace {

using Outcome = ImagePairs::Outcome;

// Feeds samples to ImagePairs::add and checks the outcome, then what pending and release do with a
// completed pair. The table varies only the sample length, against announced lengths of 100 for
// the first picture and 50 for the second. A completed pair stays pending and keeps new samples
// out until it is released.
TEST(ImagePairsTest, SamplesByTheirAnnouncedLengths) {
  struct Step {
    int length;
    Outcome outcome;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"first then second", {{100, Outcome::first}, {50, Outcome::completed}}},
      {"neither length", {{77, Outcome::refused}}},
      {"second alone", {{50, Outcome::refused}}},
      {"a new first replaces an incomplete pair",
       {{100, Outcome::first}, {100, Outcome::first}, {50, Outcome::completed}}},
      {"a held pair ignores what comes", {{100, Outcome::first}, {50, Outcome::completed}, {100, Outcome::ignored}}},
      {"an empty sample", {{0, Outcome::ignored}}},
  };
  for (const Case& c : cases) {
    ImagePairs pairs;
    // 100 bytes cover the longest length in the table.
    std::vector<uint8_t> bytes(100, 7);
    for (const Step& step : c.steps) EXPECT_EQ(pairs.add(bytes.data(), step.length, 100, 50), step.outcome) << c.name;
  }
}

TEST(ImagePairsTest, TheCompletedPairHoldsBothPicturesUntilReleased) {
  ImagePairs pairs;
  const std::vector<uint8_t> first(100, 1);
  const std::vector<uint8_t> second(50, 2);
  pairs.add(first.data(), 100, 100, 50);
  ASSERT_EQ(pairs.add(second.data(), 50, 100, 50), Outcome::completed);
  GRABBER_IMAGE_PAIR* pair = pairs.pending();
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->firstLength, 100);
  EXPECT_EQ(pair->secondLength, 50);
  // Byte 99 ends the first picture and byte 0 begins the second, so a short copy or swapped
  // pictures would show.
  EXPECT_EQ(pair->firstImage[99], 1);
  EXPECT_EQ(pair->secondImage[0], 2);
  pairs.release(pair);
  EXPECT_EQ(pairs.pending(), nullptr);
  // Without the release this sample would be ignored, as in the table's held pair.
  EXPECT_EQ(pairs.add(first.data(), 100, 100, 50), Outcome::first);
}

}  // namespace
