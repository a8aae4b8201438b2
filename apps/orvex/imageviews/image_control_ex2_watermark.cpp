// The preview's watermark: settings copy, picture loading and fitting, the mode 7 and 8 build
// and the wheel resize of a free picture in the watermark editor.
#include <cmath>
#include <filesystem>

#include "imageviews/image_control_ex2.h"
#include "foundation/picture_files.h"

namespace {

constexpr double kWheelGrow = 1.1;
constexpr double kWheelShrink = 0.9;
constexpr int kSmallestShare = 20;  // a picture shrinks no further than 1/20 of the page

}  // namespace

POINT ImageControlEx2::PlaceWatermark(int areaW, int areaH, int w, int h, int freeX, int freeY) const {
  return WatermarkCellPoint(m_watermark.picturePosition, areaW, areaH, w, h, freeX, freeY);
}

// The result is three quarters of the scaled page's width divided by count: 800 columns and a
// count of 10 give 1200 / 20 = 60. No page or a count of 0 gives 0, which also keeps the division
// defined.
int ImageControlEx2::GetFitFontSize(unsigned count) const {
  if (m_scaled.empty() || count == 0) return 0;
  return static_cast<int>(m_scaled.cols * 1.5 / (count * 2.0));
}

void ImageControlEx2::SetWatermarkPicture(const std::u16string& path) {
  m_watermarkPicture = path.empty() ? cv::Mat() : ReadColourPicture(std::filesystem::path(path));
  // The picture is already stored here, so a fixed placement still gets the new picture and only
  // keeps its box.
  if (m_placement.fixed != 0 || m_scaled.empty() || m_watermarkPicture.empty()) return;
  const int W = m_scaled.cols;
  const int H = m_scaled.rows;
  const int pw = m_watermarkPicture.cols;
  const int ph = m_watermarkPicture.rows;
  // The picture's longer side gets half the matching page side and the other follows in
  // proportion. On a 600 x 800 page a 400 x 200 picture becomes 300 wide and 300 / 400 * 200 = 150
  // high.
  if (pw >= ph) {
    m_placement.width = W / 2;
    m_placement.height = static_cast<int>(static_cast<float>(W / 2) / pw * ph);
  } else {
    m_placement.height = H / 2;
    m_placement.width = static_cast<int>(static_cast<float>(H / 2) / ph * pw);
  }
  // The last two arguments are the free point, here the corner that centres the box on the page.
  const POINT at = PlaceWatermark(W, H, m_placement.width, m_placement.height, (W - m_placement.width) / 2,
                                  (H - m_placement.height) / 2);
  m_placement.left = at.x;
  m_placement.top = at.y;
}

// Draws from m_scaled rather than from the last m_display. A kind other than picture or text
// leaves m_display as it was.
void ImageControlEx2::BuildWatermarkPreview() {
  if (m_watermark.kind == kWatermarkPicture) {
    std::optional<WatermarkFractions> fractions;
    if (m_owner.kind == PreviewOwnerKind::kWatermark && m_owner.window != nullptr) {
      fractions = m_owner.window->GetRelativePlacement();
    }
    m_display = DrawPictureWatermark(m_scaled, m_watermarkPicture, m_watermark, m_placement, fractions);
  } else if (m_watermark.kind == kWatermarkText) {
    m_display = DrawTextWatermark(m_scaled, m_fScale, m_watermark);
  }
}

void ImageControlEx2::ResizeWatermarkByWheel(const dui::TEventUI& event) {
  if (m_owner.kind != PreviewOwnerKind::kWatermarkSet || m_watermark.picturePosition != kWatermarkFreePosition) return;
  const int W = m_scaled.cols;
  const int H = m_scaled.rows;
  WatermarkPlacement& box = m_placement;
  // The low word of wParam carries the direction: 0 grows the box, 1 shrinks it, and other values
  // change nothing.
  const int direction = static_cast<int>(event.wParam & 0xFFFF);
  if (direction == 0) {
    const int diagonal = static_cast<int>(
        std::sqrt(static_cast<double>(box.width) * box.width + static_cast<double>(box.height) * box.height));
    // A rotated picture is measured by its diagonal, which covers its extent at every angle; a 300
    // x 400 box counts as 500 x 500 and grows only if 550 is below both W and H. An unrotated one
    // is measured by its right and bottom edges.
    const int ex = m_watermark.pictureRotation > 0 ? diagonal : box.left + box.width;
    const int ey = m_watermark.pictureRotation > 0 ? diagonal : box.top + box.height;
    if (!(ex * kWheelGrow < W && ey * kWheelGrow < H)) return;
    box.width = static_cast<int>(box.width * kWheelGrow);
    box.height = static_cast<int>(box.height * kWheelGrow);
  } else if (direction == 1) {
    // Both sides must still be above their limit before the step; with W at 1000 the width has to
    // exceed 50.
    if (!(box.width > W / kSmallestShare && box.height > H / kSmallestShare)) return;
    box.width = static_cast<int>(box.width * kWheelShrink);
    box.height = static_cast<int>(box.height * kWheelShrink);
    m_nMode = kModeEditorWatermark;
  } else {
    return;
  }
  const POINT at = PlaceWatermark(W, H, box.width, box.height, box.left, box.top);
  box.left = at.x;
  box.top = at.y;
  // The new box has to be complete in m_placement before the owner is asked to update.
  if (m_owner.window != nullptr) m_owner.window->UpdatePreview();
}
