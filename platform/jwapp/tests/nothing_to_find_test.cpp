// Camera pictures without a page: noise, a bare bed, a desk with things on it but no paper.
// Every call that looks for a page says it found none and writes nothing, rather than
// passing off noise, a phone or a hand as a page.
#include <jwapp/jwapp.h>

#include "empty_scenes.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>

using namespace jwapp_test;

namespace {

struct EmptyScene {
  std::string name;
  std::function<cv::Mat(cv::Size, std::mt19937&)> draw;
};

}  // namespace

TEST(NothingToFind, EveryCallSaysNotFoundAndWritesNothing) {
  const cv::Size camera(3264, 2448);
  for (const EmptyScene& scene : {EmptyScene{"noise", noise_picture}, EmptyScene{"blank bed", blank_bed_picture},
                                  EmptyScene{"desk without paper", paperless_desk}}) {
    SCOPED_TRACE(scene.name);
    TempFolder folder;
    std::mt19937 random(17);
    const cv::Mat picture = scene.draw(camera, random);
    save(folder.file("source.jpg"), picture, 90);
    const auto source = wide(folder.file("source.jpg")), base = wide(folder.file("base.jpg")),
               target = wide(folder.file("target.jpg")), base2 = wide(folder.file("base2.jpg")),
               target2 = wide(folder.file("target2.jpg"));
    const IMG_PROCESS_PARAM param = param_with(JW_COLOR_COLOUR);
    PageCorners corners{};
    EXPECT_EQ(JW_CutSinglePageWithBase(source.c_str(), base.c_str(), target.c_str(), &param, &corners),
              JW_ERR_NOT_FOUND);
    EXPECT_EQ(JW_UnfoldPageByEdge_W(source.c_str(), base.c_str(), target.c_str(), &param), JW_ERR_NOT_FOUND);
    EXPECT_EQ(JW_UnfoldPage2HalfByEdge_W(source.c_str(), base.c_str(), base2.c_str(), target.c_str(), target2.c_str(),
                                         &param),
              JW_ERR_NOT_FOUND);
    PageEdgeSet edges{};
    EXPECT_EQ(JW_DetectEdge4UnfoldPage_W(source.c_str(), &edges), JW_ERR_NOT_FOUND);
    EXPECT_EQ(file_count(folder.path()), 1);
    // The live outlines, on the preview's frame size.
    cv::Mat frame;
    cv::resize(picture, frame, {1280, 960}, 0, 0, cv::INTER_AREA);
    EXPECT_EQ(JW_DetectSinglePageFromData(frame.data, frame.cols, frame.rows, &corners, &param), JW_ERR_NOT_FOUND);
    JW_MultiPageCorners pages{};
    EXPECT_EQ(JW_DetectMultiPageFromData(frame.data, frame.cols, frame.rows, &pages, 2), JW_ERR_NOT_FOUND);
  }
}
