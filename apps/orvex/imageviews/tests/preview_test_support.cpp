// Shared helpers of the preview tests.

#include "preview_test_support.h"

#include <QDir>
#include <QPainter>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>

namespace preview_test {

// Gives the preview tests their files, events and pictures. A test writes its input picture to a
// temporary folder, sends events straight to a control's handler without a window, and paints the
// tree into an image. That image is then compared with a stored golden one, or replaces it when
// the environment asks for an update.
std::u16string TempFolder::Write(const std::string& name, const cv::Mat& picture) const {
  const std::filesystem::path file = path() / name;
  EXPECT_TRUE(cv::imwrite(file.string(), picture)) << name;
  return file.u16string();
}

void Send(dui::CControlUI& control, int type, POINT point, UINT keyState, WPARAM wParam) {
  dui::TEventUI event;
  event.Type = type;
  event.ptMouse = point;
  event.wKeyState = keyState;
  event.wParam = wParam;
  event.pSender = &control;
  control.DoEvent(event);
}

QImage Paint(dui::CControlUI& root) {
  const RECT pos = root.GetPos();
  // Right and bottom serve as width and height, which holds for a root placed at 0, 0.
  QImage picture(pos.right, pos.bottom, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  root.DoPaint(painter, pos);
  painter.end();
  return picture;
}

QImage ToQImage(const cv::Mat& bgr) {
  // The QImage only borrows the matrix's memory, so the copy is needed for it to outlive bgr. The
  // step is passed because rows may be padded.
  return QImage(bgr.data, bgr.cols, bgr.rows, static_cast<qsizetype>(bgr.step), QImage::Format_BGR888).copy();
}

::testing::AssertionResult MatchesGolden(const QString& name, const QImage& picture) {
  QDir().mkpath(QStringLiteral("screenshots/preview"));
  // Saved before any comparison, so the actual picture is there to look at when the test fails.
  picture.save(QStringLiteral("screenshots/preview/") + name + QStringLiteral(".png"));
  const QString golden = QStringLiteral(ORVEX_PREVIEW_GOLDEN_DIR "/") + name + QStringLiteral(".png");
  const char* update = std::getenv("ORVEX_PREVIEW_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    if (!picture.save(golden)) return ::testing::AssertionFailure() << "cannot write " << golden.toStdString();
    return ::testing::AssertionSuccess();
  }
  const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
  const QImage actual = picture.convertToFormat(QImage::Format_RGB32);
  if (expected.isNull()) return ::testing::AssertionFailure() << "no golden picture " << golden.toStdString();
  if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "size differs: " << name.toStdString();
  long differing = 0;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y);
      const QRgb e = expected.pixel(x, y);
      if (std::abs(qRed(a) - qRed(e)) > 40 || std::abs(qGreen(a) - qGreen(e)) > 40 ||
          std::abs(qBlue(a) - qBlue(e)) > 40)
        ++differing;
    }
  }
  // For 300 x 424 that is 127200 / 100 = 1272 pixels; one more fails.
  const long allowed = static_cast<long>(actual.width()) * actual.height() / 100;
  if (differing > allowed) {
    return ::testing::AssertionFailure() << name.toStdString() << ": " << differing << " pixels differ";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace preview_test
