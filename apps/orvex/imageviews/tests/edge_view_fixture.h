// An edge-adjustment view in a panel-sized host, on a plain generated page, for the view's tests.
#pragma once

#include <gtest/gtest.h>
#include <win/text.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "imageviews/image_control_ex3.h"
#include "test_support/temporary_folder.h"

namespace edge_view_test {

// Gives the tests an edge-adjustment view inside an 800 x 600 panel, with generated grey pages and
// mouse events sent straight to it. A test writes a page, enters an editing mode with it, then
// presses, moves and releases, while the owner counts how often the view enables the result
// buttons.
class RecordingOwner : public IEdgeViewOwner {
 public:
  void EnableEdgeResultButtons() override { ++enabled; }
  int enabled = 0;
};

class EdgeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel.SetPos(RECT{0, 0, 800, 600});
    view = new ImageControlEx3(owner);
    view->SetFloat(true);
    panel.Add(view);
  }

  std::u16string write_page(const std::string& name, int width, int height) {
    const auto path = folder / name;
    // The matrix takes rows first, so height comes before width.
    cv::Mat page(height, width, CV_8UC3, cv::Scalar(230, 230, 230));
    EXPECT_TRUE(cv::imwrite(path.string(), page));
    return win::utf8_to_utf16(path.string());
  }

  // The owner's entry sequence, then the view sized to its display image.
  void enter(int mode, const std::u16string& file) {
    view->SetViewSize(800, 600);
    view->SetEditMode(mode);
    view->BeginEditing();
    view->LoadPage(file);
    view->SetPageFile(file);
    // The marks are drawn only after the page has been loaded.
    if (mode == ImageControlEx3::kEditEdges) view->DrawEdges();
    if (mode == ImageControlEx3::kEditCorners) view->DrawCorners();
    // A negative image size is raised to 0, so the view never gets an inverted rectangle. The
    // scale is updated last, once the position is set.
    view->SetPos(RECT{0, 0, std::max(view->GetImageWidth(), 0), std::max(view->GetImageHeight(), 0)});
    view->UpdateScale();
  }

  void send(int type, POINT point) {
    dui::TEventUI event;
    event.Type = type;
    event.ptMouse = point;
    // The event goes directly to the view, without the panel's own choice of target.
    event.pSender = view;
    view->DoEvent(event);
  }

  void press(POINT point) { send(dui::UIEVENT_BUTTONDOWN, point); }
  void move(POINT point) { send(dui::UIEVENT_MOUSEMOVE, point); }
  void release(POINT point) { send(dui::UIEVENT_BUTTONUP, point); }

  test_support::TemporaryFolder folder;
  RecordingOwner owner;
  // Declared after folder and owner, so it is destroyed before them.
  dui::CVerticalLayoutUI panel;
  ImageControlEx3* view = nullptr;
};

}  // namespace edge_view_test
