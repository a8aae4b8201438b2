// The page record's defaults and its value semantics.
#include "page_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

template <class Block>
bool all_zero(const Block& block) {
  // Reading through unsigned char is allowed for any object and covers padding and unnamed bytes
  // too, so the block has to be zeroed as a whole and not field by field.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
  for (std::size_t i = 0; i < sizeof(Block); ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST(PageRecord, DefaultHoldsEmptyPathsAndZeroBlocksButQualityModeAndSplitOrder) {
  const ImageUnitCells page;
  for (const auto* path : {&page.sourcePath, &page.basePath, &page.importBasePath, &page.filePath, &page.previewPath})
    EXPECT_TRUE(path->empty());

  // The name travels with the value so that a failure says which field has the wrong default.
  // splitOrder is the one number in this table that starts at 1.
  struct IntField {
    const char* name;
    std::int32_t value;
    std::int32_t expected;
  };
  const IntField fields[] = {
      {"dpi", page.dpi, 0},
      {"imageKind", page.imageKind, 0},
      {"scanStyle", page.scanStyle, 0},
      {"colorMode", page.colorMode, 0},
      {"recutMode", page.recutMode, 0},
      {"nominalWidth", page.nominalWidth, 0},
      {"pairFlag", page.pairFlag, 0},
      {"prevFlag", page.prevFlag, 0},
      {"spare", page.spare, 0},
      {"isVideo", page.isVideo, 0},
      {"synthesis", page.synthesis, 0},
      {"paperType", page.paperType, 0},
      {"synthOrientation", page.synthOrientation, 0},
      {"splitOrder", page.splitOrder, 1},
      {"width", page.width, 0},
      {"height", page.height, 0},
  };
  for (const auto& field : fields) EXPECT_EQ(field.value, field.expected) << field.name;

  EXPECT_TRUE(all_zero(page.outline));
  EXPECT_TRUE(all_zero(page.edges));

  // The parameter block: quality 70 and the word at 0x4C equal to 2, every other byte zero.
  std::vector<unsigned char> expected(sizeof(IMG_PROCESS_PARAM), 0);
  const std::int32_t quality = 70;
  const std::int32_t mode = 2;
  // The expected block is built byte by byte from zeros, and memcpy places the two values without
  // relying on the alignment of the byte vector. Comparing the whole block then catches a stray
  // default in any other parameter, even one without a name here.
  std::memcpy(&expected[offsetof(IMG_PROCESS_PARAM, quality)], &quality, sizeof quality);
  std::memcpy(&expected[0x4C], &mode, sizeof mode);
  EXPECT_EQ(0, std::memcmp(expected.data(), &page.procParam, expected.size()));
}

TEST(PageRecord, CopyIsIndependentOfItsSource) {
  auto source = std::make_unique<ImageUnitCells>();
  source->filePath = u"/pages/page_0001.jpg";
  source->edges.RT.CurveCnt = 12;
  source->edges.RT.CurvePts[3] = {1.5f, 2.5f};
  source->outline.Corners[2] = {10.f, 20.f};

  auto copy = std::make_unique<ImageUnitCells>(*source);
  // Comparing the bytes covers the point arrays as well as the counts, so a copy that left out
  // part of the edges would fail.
  EXPECT_EQ(0, std::memcmp(&copy->edges, &source->edges, sizeof(PageEdgeSet)));
  EXPECT_EQ(copy->filePath, source->filePath);

  // The copy is changed in a count, in array elements and in a string. Each must stay as it was in
  // the source; a part shared between the two records would show the new value there.
  copy->edges.RT.CurveCnt = 99;
  copy->edges.LB.CtrlPts[0] = {7.f, 8.f};
  copy->outline.Corners[2].x = 0.f;
  copy->filePath += u"x";
  EXPECT_EQ(source->edges.RT.CurveCnt, 12);
  // This point was not set in the source, so it must still have its default 0 and not the 7
  // written to the copy.
  EXPECT_EQ(source->edges.LB.CtrlPts[0].x, 0.f);
  EXPECT_EQ(source->outline.Corners[2].x, 10.f);
  EXPECT_EQ(source->filePath, u"/pages/page_0001.jpg");

  ImageUnitCells assigned;
  // Assignment over an existing record is a separate operation from copy construction and has to
  // carry the blocks over as well.
  assigned = *source;
  EXPECT_EQ(0, std::memcmp(&assigned.edges, &source->edges, sizeof(PageEdgeSet)));
  EXPECT_EQ(0, std::memcmp(&assigned.outline, &source->outline, sizeof(PageCorners)));
}

}  // namespace
