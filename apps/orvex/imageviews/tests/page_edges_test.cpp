// The outline rules: parts by bit at their offsets, scaling only valid points, clearing one part
// exactly, and restoring only what is missing.
#include "imageviews/page_edges.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Pins the byte layout of a page outline and the functions that find, clear, scale and restore its
// parts. A part is named by a single bit and is either a line of two points or a curve with its
// point arrays and counts. The tests read and write the set through this byte view as well as
// through its members, so a moved member or a write past a part's end shows up as a failure.
const unsigned char* bytes(const PageEdgeSet& edges) { return reinterpret_cast<const unsigned char*>(&edges); }

// An outline whose every byte is non-zero, so that any change shows.
std::unique_ptr<PageEdgeSet> filled() {
  auto edges = std::make_unique<PageEdgeSet>();
  std::memset(edges.get(), 0x11, sizeof(PageEdgeSet));
  return edges;
}

TEST(PageEdges, PartsSitAtTheirOffsets) {
  PageEdgeSet edges{};
  const auto offset = [&edges](const void* part) {
    return static_cast<std::size_t>(static_cast<const unsigned char*>(part) - bytes(edges));
  };
  // Each curve takes 20328 bytes: 2500 curve points and 40 control points of 8 bytes, plus 8 bytes
  // of counts. So 48 + 20328 = 20376, then 40704 and 61032.
  const std::vector<std::pair<unsigned, std::size_t>> curves = {
      {kEdgeTopRight, 48}, {kEdgeBottomRight, 20376}, {kEdgeTopLeft, 40704}, {kEdgeBottomLeft, 61032}};
  for (const auto& [part, at] : curves) {
    EXPECT_EQ(offset(EdgeCurveOf(edges, part)), at) << part;
    EXPECT_EQ(EdgeLineOf(edges, part), nullptr);
  }
  const std::vector<std::pair<unsigned, std::size_t>> lines = {
      {kEdgeLeftLine, 0}, {kEdgeMiddleLine, 16}, {kEdgeRightLine, 32}};
  for (const auto& [part, at] : lines) {
    EXPECT_EQ(offset(EdgeLineOf(edges, part)), at) << part;
    EXPECT_EQ(EdgeCurveOf(edges, part), nullptr);
  }
  // 0 holds no bit, 3 and 0xFFFFFFFF hold several, and 128 is a single bit that names no part. A
  // combination must give null, not the first part that matches.
  for (unsigned other : {0u, 3u, 128u, 0xFFFFFFFFu}) {
    EXPECT_EQ(EdgeLineOf(edges, other), nullptr);
    EXPECT_EQ(EdgeCurveOf(edges, other), nullptr);
  }
}

TEST(PageEdges, ClearingAPartZeroesExactlyItsBytes) {
  const std::vector<std::pair<unsigned, std::pair<std::size_t, std::size_t>>> cases = {
      {kEdgeBottomRight, {20376, 40704}}, {kEdgeMiddleLine, {16, 32}}, {kEdgeLeftLine, {0, 16}}};
  for (const auto& [part, range] : cases) {
    // A fresh set for each case, so bytes zeroed for an earlier part cannot hide a missed or stray
    // write.
    auto edges = filled();
    ASSERT_TRUE(ClearEdgePart(*edges, part));
    for (std::size_t i = 0; i < sizeof(PageEdgeSet); ++i) {
      const bool inside = i >= range.first && i < range.second;
      ASSERT_EQ(bytes(*edges)[i], inside ? 0 : 0x11) << "part " << part << " byte " << i;
    }
  }
  auto edges = filled();
  // 6 has two bits set, so it names no single part: the call reports false and leaves the set
  // alone.
  EXPECT_FALSE(ClearEdgePart(*edges, 6));
  EXPECT_EQ(bytes(*edges)[0], 0x11);
}

TEST(PageEdges, ScalingTouchesOnlyValidPoints) {
  auto edges = std::make_unique<PageEdgeSet>();
  // Every slot is filled, also those past the counts, so scaling beyond CurveCnt or CPCnt would
  // turn a 10 into a 5.
  for (JW_Point2f& point : edges->RT.CurvePts) point = {10, 20};
  for (JW_Point2f& point : edges->RT.CtrlPts) point = {10, 20};
  edges->RT.CurveCnt = 3;
  edges->RT.CPCnt = 2;
  edges->MiddleLine[0] = {100, 50};
  edges->MiddleLine[1] = {0, 0};
  ScaleEdgeSet(*edges, 0.5f);
  for (int i = 0; i < 2500; ++i) ASSERT_EQ(edges->RT.CurvePts[i].x, i < 3 ? 5 : 10) << i;
  for (int i = 0; i < 40; ++i) ASSERT_EQ(edges->RT.CtrlPts[i].y, i < 2 ? 10 : 20) << i;
  EXPECT_EQ(edges->RT.CurveCnt, 3);
  EXPECT_EQ(edges->RT.CPCnt, 2);
  EXPECT_EQ(edges->MiddleLine[0].x, 50);
  EXPECT_EQ(edges->MiddleLine[0].y, 25);
  EXPECT_EQ(InverseScale(0.2f), static_cast<float>(1.0 / static_cast<double>(0.2f)));
}

TEST(PageEdges, OnlyMissingPartsAreRestored) {
  auto reference = filled();
  auto edges = std::make_unique<PageEdgeSet>();
  // One point at the origin is enough to make a line count as missing, even though the other point
  // is set.
  edges->LeftLine[0] = {0, 0};
  edges->LeftLine[1] = {100, 50};
  edges->RightLine[0] = {3, 4};
  edges->RightLine[1] = {5, 6};
  edges->LT.CPCnt = 2;
  edges->LB.CPCnt = 1;
  for (unsigned part : {kEdgeLeftLine, kEdgeRightLine, kEdgeTopLeft, kEdgeBottomLeft}) {
    RestoreEdgePart(*edges, *reference, part);
  }
  EXPECT_EQ(std::memcmp(edges->LeftLine, reference->LeftLine, 16), 0) << "a line with an unset point comes back whole";
  EXPECT_EQ(edges->RightLine[1].x, 5);
  EXPECT_EQ(edges->LT.CPCnt, 2) << "two control points are not missing";
  EXPECT_EQ(std::memcmp(&edges->LB, &reference->LB, sizeof(EdgeCurve)), 0);
  EXPECT_FALSE(AreCurvesUsable(*edges)) << "though not missing, two points are too few to unfold";
  // Three control points on each of the four curves is the least this test accepts as usable.
  edges->LT.CPCnt = edges->RT.CPCnt = edges->RB.CPCnt = edges->LB.CPCnt = 3;
  EXPECT_TRUE(AreCurvesUsable(*edges));
}

}  // namespace
