// Drawn open books whose outline against the bed is faint: a page's edge on a bed close to its
// paper's shade steps too little over stretches, and the cues closed an outline only round the
// print (a page's outer edge at its lines' ends). The edges found enclose each page's paper the
// photo shows, and little of the bed beyond.
#include <jwapp/jwapp.h>

#include "phone_photo.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace jwapp_test;

namespace {

class FaintOutlines : public testing::TestWithParam<PhotoTwin> {};

// A page's outline as the edges found draw it: its top edge between the outer corner and the
// gutter, and its bottom edge back.
std::vector<cv::Point2f> page_outline(const PageEdgeSet& edges, int page) {
  const EdgeCurve &top = page == 0 ? edges.LT : edges.RT, &bottom = page == 0 ? edges.LB : edges.RB;
  std::vector<cv::Point2f> outline;
  for (int i = 0; i < top.CurveCnt; ++i) outline.emplace_back(top.CurvePts[i].x, top.CurvePts[i].y);
  for (int i = bottom.CurveCnt - 1; i >= 0; --i) outline.emplace_back(bottom.CurvePts[i].x, bottom.CurvePts[i].y);
  return outline;
}

}  // namespace

TEST_P(FaintOutlines, EdgesEncloseEachPageAndLittleBeyond) {
  const PhonePhoto photo = twin_photo(GetParam());
  TempFolder folder;
  save(folder.file("spread.jpg"), photo.picture, 92);
  PageEdgeSet edges{};
  ASSERT_EQ(JW_DetectEdge4UnfoldPage_W(wide(folder.file("spread.jpg")).c_str(), &edges), JW_OK);
  for (int page = 0; page < 2; ++page) {
    const Overlap overlap = overlap_of(page_outline(edges, page), photo, page);
    EXPECT_GT(overlap.covered, 0.9) << "page " << page;
    EXPECT_LT(overlap.beyond, 0.05) << "page " << page;
  }
}

INSTANTIATE_TEST_SUITE_P(Drawn, FaintOutlines,
                         testing::Values(PhotoTwin{"right_page_s_top_edge_faint_on_a_gray_desk_fingers_over_its_side",
                                                   6004, drawn_open_book(6004, 10, {3264, 2448})},
                                         PhotoTwin{"strongly_curled_in_dim_light_on_a_gray_desk", 9803,
                                                   drawn_open_book(9803, 40, {3264, 2448})}),
                         [](const testing::TestParamInfo<PhotoTwin>& info) { return info.param.name; });
