// A main view in a panel with its frame, on a small two-colour page, for the view's tests.
#pragma once

#include <gtest/gtest.h>
#include <win/text.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "app_paths.h"
#include "controls/rubber_band.h"
#include "imageviews/image_control_ex.h"
#include "test_support/temporary_folder.h"

namespace view_test {

class Panel : public IImageControlExOwner {
 public:
  SIZE GetImagePanelRect(RECT* rect) override {
    *rect = area;
    return SIZE{area.right - area.left, area.bottom - area.top};
  }
  RECT area{0, 0, 800, 600};
};

// A 400 x 300 page: left half blue, right half red, so painted pixels say where they came from.
inline cv::Mat two_colour_page() {
  cv::Mat page(300, 400, CV_8UC3, cv::Scalar(255, 0, 0));
  page(cv::Rect(200, 0, 200, 300)).setTo(cv::Scalar(0, 0, 255));
  return page;
}

inline bool same(const RECT& a, const RECT& b) { return dui::EqualRect(a, b); }

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The view's own temporary files go to this test's folder, where the tests can see them.
    saved_temp_folder = g_appPaths.tempFolder;
    g_appPaths.tempFolder = win::utf8_to_utf16((folder / "temp").string() + "/");
    std::filesystem::create_directory(folder / "temp");
    panel_control.SetPos(panel.area);
    view = new ImageControlEx(&panel);
    view->SetFloat(true);
    panel_control.Add(view);
    band = new RubberBandControl;
    band->SetFloat(true);
    band->SetVisible(false);
    view->Add(band);
    view->SetRubberBand(band);
    file = folder / "page.png";
    ASSERT_TRUE(cv::imwrite(file.string(), two_colour_page()));
    ASSERT_EQ(view->SetImageFile(win::utf8_to_utf16(file.string())), 3);
  }
  void TearDown() override { g_appPaths.tempFolder = saved_temp_folder; }

  QImage paint() {
    QImage canvas(800, 600, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    view->PaintBkImage(painter);
    return canvas;
  }

  void send(int type, POINT point, UINT keys = dui::MK_LBUTTON) {
    dui::TEventUI event;
    event.Type = type;
    event.ptMouse = point;
    event.pSender = view;
    event.wKeyState = keys;
    view->DoEvent(event);
  }

  void drag(POINT from, POINT to) {
    send(dui::UIEVENT_BUTTONDOWN, from);
    send(dui::UIEVENT_MOUSEMOVE, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
    send(dui::UIEVENT_MOUSEMOVE, to);
    send(dui::UIEVENT_BUTTONUP, to, 0);
  }

  std::size_t temp_files() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder / "temp")) ++count;
    return count;
  }

  test_support::TemporaryFolder folder;
  std::u16string saved_temp_folder;
  std::filesystem::path file;
  Panel panel;
  dui::CVerticalLayoutUI panel_control;
  ImageControlEx* view = nullptr;
  RubberBandControl* band = nullptr;
};

}  // namespace view_test
