// Row strides and the sizes a raw image may have.
#include "raw_image.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(RawImage, RowStrideFollowsTheConvention) {
  struct Case {
    int width;
    int bits;
    int64_t stride;
  };
  // 7 pixels of 24 bits need 21 bytes and round up to 24, while 4608 need 13824, already a
  // multiple of 4.
  for (const Case& c : {Case{1, 1, 4}, Case{3, 24, 12}, Case{5, 8, 8}, Case{33, 1, 8}, Case{1, 32, 4},
                        Case{4608, 24, 13824}, Case{7, 24, 24}}) {
    EXPECT_EQ(til::row_stride(c.width, c.bits), c.stride) << c.width << " x " << c.bits;
  }
}

TEST(RawImage, SizesThatCannotBeOneBlockAreRefused) {
  EXPECT_TRUE(til::is_valid_size(1, 1, 1));
  EXPECT_FALSE(til::is_valid_size(0, 1, 24));
  EXPECT_FALSE(til::is_valid_size(1, -1, 24));
  EXPECT_FALSE(til::is_valid_size(INT32_MAX, 1, 32));
  // Each side is acceptable by itself, but the product is 2^32 bytes, more than 32 bits can count.
  EXPECT_FALSE(til::is_valid_size(65536, 65536, 8));
}
