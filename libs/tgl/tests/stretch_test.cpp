// The stretch's averaging, exact copies, windows and edges, and quarter and half turns.
#include <gtest/gtest.h>

#include <vector>

#include "raster/stretch.h"
#include "raster/turn.h"

namespace {

using tgl::Bitmap;
using tgl::PixelRows;

// A 24-bit frame whose pixel (x, y) is (x * 16 + 1, y * 16 + 2, x + y) in blue, green, red.
struct TestFrame {
  // Stride must stay declared before rows: members are initialised in declaration order, and the
  // size of rows is computed from stride.
  int width, height, stride;
  std::vector<uint8_t> rows;
  // The buffer is first filled with 0xEE, so the padding after each row's pixels holds a value
  // that no pixel byte of these small frames has. A stretch that read padding would show up as a
  // wrong colour.
  TestFrame(int w, int h)
      : width(w), height(h), stride(tgl::padded_stride(w, 24)), rows(std::size_t(stride) * h, 0xEE) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &rows[std::size_t(y) * stride + 3 * x];
        p[0] = uint8_t(x * 16 + 1);
        p[1] = uint8_t(y * 16 + 2);
        p[2] = uint8_t(x + y);
      }
    }
  }
  // The view is built on a raw pointer into rows, so the frame has to outlive it.
  PixelRows view() const { return {rows.data(), width, height, stride, 3}; }
};

// Packs an opaque pixel with blue in the lowest byte, so bgr(9, 10, 1) is 0xFF010A09.
uint32_t bgr(int b, int g, int r) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

TEST(TglStretch, HalvingAveragesEachTwoByTwoBlock) {
  const TestFrame frame(4, 2);
  Bitmap out(2, 1);
  tgl::stretch_window(frame.view(), 2, 1, 0, 0, out);
  // Block of x 0..1, y 0..1: blue (1 + 17) / 2, green (2 + 18) / 2, red (0 + 1 + 1 + 2) / 4.
  EXPECT_EQ(out.row(0)[0], bgr(9, 10, 1));
  // Block of x 2..3: blue (33 + 49) / 2, green as before, red (2 + 3 + 3 + 4) / 4.
  EXPECT_EQ(out.row(0)[1], bgr(41, 10, 3));
}

// Width 5 makes the stride differ from the pixel bytes. Code stepping by 3 * width would be one
// byte off in row 1 and two in row 2.
TEST(TglStretch, SameSizeIsAnExactCopyDespiteRowPadding) {
  const TestFrame frame(5, 3);  // 15-byte rows padded to 16
  Bitmap out(5, 3);
  tgl::stretch_window(frame.view(), 5, 3, 0, 0, out);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(out.row(y)[x], bgr(x * 16 + 1, y * 16 + 2, x + y)) << x << "," << y;
  }
}

TEST(TglStretch, WindowIsTheMatchingPartOfTheWholeStretch) {
  const TestFrame frame(7, 5);
  Bitmap whole(21, 15);
  tgl::stretch_window(frame.view(), 21, 15, 0, 0, whole);
  struct Case {
    int ox, oy;
  };
  // The zoom is 3 both ways. The windows start at the corner, then at x 4, which is no multiple of
  // 3, and last end flush with the picture: 13 + 8 = 21 and 9 + 6 = 15.
  for (const Case c : {Case{0, 0}, Case{4, 3}, Case{13, 9}}) {
    Bitmap part(8, 6);
    tgl::stretch_window(frame.view(), 21, 15, c.ox, c.oy, part);
    for (int y = 0; y < part.height(); ++y) {
      for (int x = 0; x < part.width(); ++x) {
        const bool inside = x + c.ox < 21 && y + c.oy < 15;
        // The top byte is masked off, so only the colours are compared.
        ASSERT_EQ(part.row(y)[x] & 0xFFFFFF, inside ? whole.row(y + c.oy)[x + c.ox] & 0xFFFFFF : 0u)
            << c.ox << "," << c.oy << " at " << x << "," << y;
      }
    }
  }
}

TEST(TglStretch, OutsideTheZoomedPictureIsBlack) {
  const TestFrame frame(8, 8);
  Bitmap out(8, 8);
  // Half size, centred: the picture covers 2..5 in both directions.
  tgl::stretch_window(frame.view(), 4, 4, -2, -2, out);
  // One point in the corner, one below the picture and one to its right.
  EXPECT_EQ(out.row(0)[0] & 0xFFFFFF, 0u);
  EXPECT_EQ(out.row(7)[3] & 0xFFFFFF, 0u);
  EXPECT_EQ(out.row(3)[6] & 0xFFFFFF, 0u);
  // The picture's own first and last pixels, window 2 and 5 less the offset of 2. They cannot be
  // black, because every source pixel has a blue of at least 1.
  EXPECT_NE(out.row(2)[2] & 0xFFFFFF, 0u);
  EXPECT_NE(out.row(5)[5] & 0xFFFFFF, 0u);
}

TEST(TglStretch, LargeMagnificationStaysWithinTheSource) {
  const TestFrame frame(3, 3);
  Bitmap out(16, 16);
  // Each source pixel covers 1000 x 1000, so 2990 falls in pixel 2 of 0..2: blue 2 * 16 + 1, green
  // 2 * 16 + 2, red 2 + 2. The window runs on to 3005, past the picture's last column and row,
  // 2999.
  tgl::stretch_window(frame.view(), 3000, 3000, 2990, 2990, out);
  // The bottom right corner pixel of the source fills the view's upper left part.
  EXPECT_EQ(out.row(0)[0], bgr(33, 34, 4));
}

// The value is y * 10 + x, which reads as row digit and column digit while the width is at most
// 10.
Bitmap numbered(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.row(y)[x] = uint32_t(y * 10 + x);
  }
  return b;
}

TEST(TglTurn, QuarterAndHalfTurns) {
  const Bitmap source = numbered(3, 2);  // rows {0 1 2} {10 11 12}
  struct Case {
    int degrees;
    int width, height;
    std::vector<uint32_t> expected;  // rows top-down
  };
  // The 90 degree turn is clockwise: its first row is the source's left column read from the
  // bottom up. At 270 the first row is the right column read downwards.
  const Case cases[] = {
      {90, 2, 3, {10, 0, 11, 1, 12, 2}},
      {270, 2, 3, {2, 12, 1, 11, 0, 10}},
      {180, 3, 2, {12, 11, 10, 2, 1, 0}},
      {0, 3, 2, {0, 1, 2, 10, 11, 12}},
  };
  for (const Case& c : cases) {
    Bitmap out;
    tgl::turn(source, c.degrees, out);
    ASSERT_EQ(out.width(), c.width);
    ASSERT_EQ(out.height(), c.height);
    std::vector<uint32_t> got;
    for (int y = 0; y < out.height(); ++y) got.insert(got.end(), out.row(y), out.row(y) + out.width());
    EXPECT_EQ(got, c.expected) << c.degrees;
  }
}

TEST(TglTurn, LargeQuarterTurnCrossesBlocks) {
  // 70 x 45 becomes 45 x 70 and returns to its first shape, so any pixel misplaced by just one of
  // the two turns breaks the comparison.
  const Bitmap source = numbered(70, 45);
  Bitmap turned, back;
  tgl::turn(source, 90, turned);
  tgl::turn(turned, 270, back);
  for (int y = 0; y < 45; ++y) {
    for (int x = 0; x < 70; ++x) ASSERT_EQ(back.row(y)[x], source.row(y)[x]);
  }
  // A clockwise turn takes the top left pixel to the top right, column 45 - 1 = 44.
  EXPECT_EQ(turned.row(0)[44], source.row(0)[0]);
}

}  // namespace
