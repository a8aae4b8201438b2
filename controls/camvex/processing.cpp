// The processing thread: one capture request at a time through its page step, then the
// processed-image record to the host.
#include <algorithm>
#include <array>
#include <cmath>

#include <camvex/image_process_client.h>
#include <win/thread.h>

#include "capture_request.h"
#include "engine.h"
#include "engine_log.h"

namespace camvex {

namespace {

// The server instance the engine uses.
constexpr int kServerInstance = 1;

// Turns the host's colour number into three separate settings. The numbers do not map straight
// across: 8 becomes type 7, while 3 and 9 both give type 3 at level 3 and differ just in the stamp
// value, 1 against 2. Numbers without a case, such as 0, leave all three at zero.
void apply_colour(IMG_PROCESS_PARAM& param, int color) {
  struct Colour {
    int type, level, stamp;
  };
  Colour colour{0, 0, 0};
  switch (color) {
    case 1: colour = {1, 0, 0}; break;
    case 2: colour = {2, 0, 0}; break;
    case 3: colour = {3, 3, 1}; break;
    case 4: colour = {4, 0, 0}; break;
    case 5: colour = {5, 3, 0}; break;
    case 8: colour = {7, 0, 0}; break;
    case 9: colour = {3, 3, 2}; break;
    default: break;
  }
  param.ColorMode = colour.type;
  param.nIntensity = colour.level;
  param.nStampColor = colour.stamp;
}

// The settings shared by the process types. The record starts zeroed, so whatever run_page_step
// does not fill in for its type stays zero.
IMG_PROCESS_PARAM base_param(const QC_GRAB_REQUEST& request) {
  IMG_PROCESS_PARAM param{};
  apply_colour(param, request.color);
  param.quality = request.quality;
  param.mode = 2;
  return param;
}

// An exact comparison with zero is intended: an outline of eight zeros stands for "no rectangle",
// and process_request then treats a type 3 request as a plain conversion.
bool is_all_zero(const float (&outline)[8]) {
  return std::all_of(std::begin(outline), std::end(outline), [](float value) { return value == 0.0f; });
}

// Corners found in the camera's orientation, turned with the saved source and renumbered so
// that corner 0 stays the page's top left.
PageCorners page_corners(const QC_GRAB_REQUEST& request, bool turned) {
  std::array<float, 8> corners;
  std::copy(std::begin(request.outline), std::end(request.outline), corners.begin());
  if (turned) {
    std::array<float, 8> rotated;
    for (int k = 0; k < 4; ++k) {
      // Both old values are kept, because each turned coordinate is made from the other one.
      const float x = corners[2 * k], y = corners[2 * k + 1];
      float rx = x, ry = y;
      // Works on fractions of the page, so 1 is the far edge. At 90 degrees the point (0.2, 0.1)
      // becomes (0.9, 0.2): what was near the top is now near the right edge.
      if (request.angle == 90) rx = 1 - y, ry = x;
      if (request.angle == 180) rx = 1 - x, ry = 1 - y;
      if (request.angle == 270) rx = y, ry = 1 - x;
      // Corners can lie slightly outside the picture; clamping keeps the later pixel positions
      // within the frame.
      rotated[2 * k] = std::clamp(rx, 0.0f, 1.0f);
      rotated[2 * k + 1] = std::clamp(ry, 0.0f, 1.0f);
    }
    // Each entry says which old corner takes that place. At 90 degrees old corner 3, the bottom
    // left at (0, 1), lands on (0, 0), so it becomes corner 0 and the order starts with 3. At 180
    // degrees old corner 2 lands there, at 270 old corner 1.
    std::array<int, 4> order{0, 1, 2, 3};
    if (request.angle == 90) order = {3, 0, 1, 2};
    if (request.angle == 180) order = {2, 3, 0, 1};
    if (request.angle == 270) order = {1, 2, 3, 0};
    for (int k = 0; k < 4; ++k) {
      corners[2 * k] = rotated[2 * order[k]];
      corners[2 * k + 1] = rotated[2 * order[k] + 1];
    }
  }
  const float W = static_cast<float>(request.frame.width), H = static_cast<float>(request.frame.height);
  PageCorners page{};
  // Fractions become pixels here: (0.25, 0.5) on a 1600 x 1200 frame is (400, 600).
  for (int k = 0; k < 4; ++k) page.Corners[k] = {corners[2 * k] * W, corners[2 * k + 1] * H};
  // Two neighbouring corners on the same spot leave no usable four-sided page, as with an outline
  // of zeros. The whole frame is then used instead. The remainder makes corner 3 compare with
  // corner 0.
  for (int k = 0; k < 4; ++k) {
    const JW_Point2f& a = page.Corners[k];
    const JW_Point2f& b = page.Corners[(k + 1) % 4];
    if (std::fabs(a.x - b.x) < 1e-7f && std::fabs(a.y - b.y) < 1e-7f) {
      page.Corners[0] = {0, 0};
      page.Corners[1] = {W, 0};
      page.Corners[2] = {W, H};
      page.Corners[3] = {0, H};
      break;
    }
  }
  return page;
}

// Paths longer than 259 units are cut so that the terminator still fits in the fixed field.
void copy_path(char16_t (&field)[260], const std::u16string& path) {
  const std::size_t length = std::min<std::size_t>(path.size(), 259);
  std::copy_n(path.begin(), length, field);
  field[length] = u'\0';
}

}  // namespace

void CDLL_Camvex::processing_thread() {
  win::set_current_thread_name("Process_Proc");
  for (;;) {
    void* packet = nullptr;
    requests_->get(packet);
    // A null packet is the signal to end the thread. Requests queued ahead of it are processed
    // first if the queue hands them out in order.
    if (!packet) break;
    auto* request = static_cast<QC_GRAB_REQUEST*>(packet);
    process_request(*request);
    // The thread owns each request it takes from the queue. The raw block goes first because its
    // pointer is stored in the request.
    TUL_Free(request->raw);
    TUL_Free(request);
  }
}

// Handles one request on the processing thread: settles the real process type, runs the page step
// unless the capture is base64, then posts one block of one or two result records. A failed page
// step still produces records, with the error set, so the host gets an answer for it.
void CDLL_Camvex::process_request(const QC_GRAB_REQUEST& request) {
  const CaptureNames first = capture_names(request.file, source_folder_, result_folder_);
  const CaptureNames second = capture_names(request.second_file, source_folder_, result_folder_);
  int type = request.process_type;
  // A crop without a rectangle has nothing to cut by, so the full picture is converted instead.
  if (type == 3 && is_all_zero(request.outline)) type = 0;
  // Type 4 with split mode 0 writes one flattened page; the other modes write two halves and so
  // need a second record.
  const bool split = type == 4 && request.split_mode != 0;

  PageCorners corners{};
  int result = 0;
  if (!request.base64) {
    result = run_page_step(request, type, first, second, corners);
    if (result != 0) log_line(u"process_proc, page step %d failed: %d, %s", type, result, first.source.c_str());
  }

  // Room for two records is taken whatever the count, so a split needs no second block; the number
  // actually filled goes along with the message.
  auto* records = static_cast<QC_IMAGE_RESULT*>(TUL_Alloc(2 * sizeof(QC_IMAGE_RESULT)));
  if (!records) return log_line(u"process_proc, TUL_Alloc() error: Out Of Memory");
  // A page the disk would not take is told apart from one the page step found nothing in.
  records[0].error = result == 0 ? 0 : result == JW_ERR_WRITE ? QC_ERR_WRITE_FILE : 1;
  records[0].base64 = request.base64;
  records[0].corners = corners;
  if (!request.base64) copy_path(records[0].path, first.target);
  int count = 1;
  if (split && !request.base64) {
    // Both halves come from one page step, so they share its error and corners, and differ in path
    // alone.
    records[1] = records[0];
    copy_path(records[1].path, second.target);
    count = 2;
  }
  // The block changes hands here: the host gets it, or post_block frees it when the message cannot
  // be posted. It must not be touched afterwards.
  post_block(messages_.process, records, count);
}

// Returns zero or the page library's error code. The corners are handed on just by type 1; for the
// other types they stay at the zeros process_request set.
int CDLL_Camvex::run_page_step(const QC_GRAB_REQUEST& request, int type, const CaptureNames& first,
                               const CaptureNames& second, PageCorners& corners) {
  IMG_PROCESS_PARAM param = base_param(request);
  const char16_t* source = first.source.c_str();
  switch (type) {
    case 0: {
      // A second set of settings without the colour choice. The base file is converted with it,
      // and the target with the requested colour, so a stamp or grey mode affects the target but
      // not the base.
      IMG_PROCESS_PARAM plain{};
      plain.quality = request.quality;
      plain.mode = 2;
      JW_ColorConvert(source, first.base.c_str(), &plain);
      return JW_ColorConvert(source, first.target.c_str(), &param);
    }
    case 1: {
      param.nCornerWhite = corner_white_;
      param.isRotateByOri = rotate_by_ori_;
      param.bPFil = page_filling_;
      param.isRepairBlackEdge = repair_black_edge_;
      // A single page goes through the call that names the server instance. In multi-page mode the
      // corners are already in the request, so the page is cut by those points directly.
      if (!multi_page_)
        return CutSinglePageWithFallback(&param, source, first.base.c_str(), first.target.c_str(), &corners,
                                         kServerInstance);
      param.ExW = -1;
      param.ExH = -1;
      corners = page_corners(request, angle_now() != 0);
      return JW_CutSinglePageByPoints_W(source, first.base.c_str(), first.target.c_str(), corners, &param);
    }
    case 3: {
      const float W = static_cast<float>(request.frame.width), H = static_cast<float>(request.frame.height);
      // Entries 0 and 1 are corner 0, entries 4 and 5 the opposite corner 2; two opposite corners
      // are enough for an upright rectangle.
      const int x0 = static_cast<int>(request.outline[0] * W), y0 = static_cast<int>(request.outline[1] * H);
      const int x2 = static_cast<int>(request.outline[4] * W), y2 = static_cast<int>(request.outline[5] * H);
      // Ordering by min and max makes the rectangle left, top, right, bottom whichever way it was
      // drawn. On 1600 x 1200, corners (0.75, 0.5) and (0.25, 0.25) give {400, 300, 1200, 600}.
      const int32_t rect[4] = {std::min(x0, x2), std::min(y0, y2), std::max(x0, x2), std::max(y0, y2)};
      return CutImageByRect(source, first.base.c_str(), first.target.c_str(), rect, &param);
    }
    case 4: {
      param.bPFil = page_filling_;
      // Finger type 1 gives removal 2 with the glove flag set, type 0 gives 0 with it clear, and
      // other types give 3 with it clear.
      param.TypeFgRm = request.finger_type == 1 ? 2 : request.finger_type != 0 ? 3 : 0;
      param.TypeFGlove = request.finger_type == 1 ? 1 : 0;
      if (request.split_mode == 0)
        return UnfoldByEdgeWithFallback(&param, source, first.base.c_str(), first.target.c_str(), kServerInstance);
      if (request.split_mode == 1)
        return UnfoldPage2HalfWithFallback(&param, source, first.base.c_str(), second.base.c_str(),
                                           first.target.c_str(), second.target.c_str(), kServerInstance);
      // Swaps the base and target files as pairs, so each half's two files stay together. The
      // records keep their order: the first still names the first file, which now holds the other
      // half.
      return UnfoldPage2HalfWithFallback(&param, source, second.base.c_str(), first.base.c_str(), second.target.c_str(),
                                         first.target.c_str(), kServerInstance);
    }
    // A type without a step here counts as success although no file is written.
    default: return 0;
  }
}

// The angle is shared with other code under the view lock, so it is copied out under that lock
// instead of being read bare.
int CDLL_Camvex::angle_now() const {
  std::lock_guard view(view_lock_);
  return angle_;
}

}  // namespace camvex
