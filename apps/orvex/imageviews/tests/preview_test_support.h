// Files, events and pictures the preview tests share.
#pragma once

#include <dui/dui.h>
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>

#include <test_support/temporary_folder.h>

namespace preview_test {

// A folder of its own for each test that also writes pictures.
class TempFolder : public test_support::TemporaryFolder {
 public:
  // Writes the picture as name (UTF-8) in the folder; its path as UTF-16.
  std::u16string Write(const std::string& name, const cv::Mat& picture) const;
};

void Send(dui::CControlUI& control, int type, POINT point, UINT keyState = 0, WPARAM wParam = 0);

// The control tree under root painted into a white picture of the root's size.
QImage Paint(dui::CControlUI& root);
QImage ToQImage(const cv::Mat& bgr);

// Saves the picture as screenshots/preview/<name>.png and compares it with the golden picture
// of that name in the source tree: at most 1 % of the pixels may differ by more than 40 in a
// channel (glyph edges move between font versions). ORVEX_PREVIEW_UPDATE_GOLDEN=1 writes the
// golden picture instead.
::testing::AssertionResult MatchesGolden(const QString& name, const QImage& picture);

}  // namespace preview_test
