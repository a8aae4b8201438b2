// The pro-cut step for one page file.
#include "batch/pro_cut_page.h"

#include <filesystem>


#include <dui/runtime.h>

#include "batch/page_rewrite.h"
#include "foundation/image_files.h"
#include "foundation/logger.h"
#include "foundation/message_box.h"
#include "foundation/page_list.h"
#include "foundation/text_lookup.h"
#include "foundation/picture_files.h"

namespace {

// The answer of the "跳过" button. CutAnyway takes any other number as consent to cut.
constexpr int kSkipAnswer = 2;

void UpdateRecordsShowing(const std::u16string& path, int width, int height) {
  const int index = g_vecImageUnits.find_file(path);
  // A path that is not in the page list gives a negative index, and no record is changed.
  if (index >= 0) UpdatePageSize(IMG_INDEX_PATH{path, index}, width, height);
}

}  // namespace

int AskEmptyCut(HWND owner, const std::u16string& fileName, bool& dontAskAgain) {
  int checked = 0;
  const QString text = TranslateText(QStringLiteral("图片小于切割尺寸，图片将被清空，是否执行这个操作？")) + u'\n' +
                       QString::fromStdU16String(fileName);
  const int answer = DuiMessageBoxWithOption(
      owner, text, TranslateText(QStringLiteral("提示")), TranslateText(QStringLiteral("确定")),
      TranslateText(QStringLiteral("跳过")), TranslateText(QStringLiteral("下次不再提示")), &checked, 1, 1);
  // Set whichever button was pressed, so the tick counts for "跳过" as well as for the cut.
  dontAskAgain = checked != 0;
  return answer;
}

int AskBaselineChange(HWND owner, bool& dontAskAgain) {
  int checked = 0;
  const int answer = DuiMessageBoxEx(
      owner, TranslateText(QStringLiteral("基准线的调整，会对所有页面生效（单独调整页面除外）请确认？")), QString(),
      TranslateText(QStringLiteral("下次不再提示")), &checked, 1, 1);
  dontAskAgain = checked != 0;
  return answer;
}

// The returned object keeps ask and window by value, since the worker uses it after this function
// has returned. The inner lambda may capture by reference because the worker waits until the
// question is answered.
std::shared_ptr<EmptyCutDecision> UiThreadEmptyCutDecision(
    HWND window, std::function<int(const std::u16string& fileName, bool& dontAskAgain)> ask) {
  return std::make_shared<EmptyCutDecision>(
      [ask = std::move(ask), window](const std::u16string& fileName, bool& dontAskAgain) {
        const int answer = dui::RunModalOnUiThread(
            [&] { return ask ? ask(fileName, dontAskAgain) : AskEmptyCut(window, fileName, dontAskAgain); });
        // -1 means the question was not put. Passed on unchanged it would differ from kSkipAnswer,
        // and CutAnyway would take it as consent to empty the page.
        return answer == -1 ? kSkipAnswer : answer;
      });
}

EmptyCutDecision::EmptyCutDecision(std::function<int(const std::u16string& fileName, bool& dontAskAgain)> ask)
    : m_ask(std::move(ask)) {
  // Filling in the default here lets CutAnyway call m_ask without testing it. This box has no
  // owner window, unlike the one UiThreadEmptyCutDecision falls back to.
  if (!m_ask) {
    m_ask = [](const std::u16string& fileName, bool& dontAskAgain) {
      return AskEmptyCut(nullptr, fileName, dontAskAgain);
    };
  }
}

// After "跳过" with the box ticked, m_bCutAnyway stays false and each later empty cut is skipped
// without a question; with the box not ticked, the next empty cut asks again.
bool EmptyCutDecision::CutAnyway(const std::u16string& path) {
  if (!m_bDontAskAgain) {
    bool dontAskAgain = false;
    m_bCutAnyway = m_ask(std::filesystem::path(path).filename().u16string(), dontAskAgain) != kSkipAnswer;
    m_bDontAskAgain = dontAskAgain;
  }
  return m_bCutAnyway;
}

// Everything that can end without a rewrite is settled first: the file check, the decoding, the
// empty cut and the cut that changes nothing. The picture decoded here only supplies the size;
// WriteCutPage decodes the files again for the edit.
PageResult CutPicture(const std::u16string& path, const __cutData& data, const ProCutSettings& settings,
                      EmptyCutDecision& decision) {
  const std::filesystem::path file(path);
  if (const FileProblem problem = JpegFileProblem(file); problem != FileProblem::kNone) {
    g_logger.LogError("[%s--%d]File [%s] is not JPG File", "CProCutWindow::CutPicture", __LINE__, file.c_str());
    return problem;
  }
  const cv::Mat image = ReadColourPicture(file);
  if (image.empty()) return FileProblem::kNotPicture;
  const RECT whole{0, 0, image.cols, image.rows};
  // A band adjusted on this page is converted from its position in the preview to image pixels;
  // otherwise the shared base lines give the rectangle.
  const RECT wanted = data.adjusted != 0 ? ControlRectToImageRect(data.band, data.previewPos, {image.cols, image.rows})
                                         : LinesToCutRect(whole, settings.lines, settings.mode);
  // OpenCV throws on a rectangle that reaches outside the picture. In an image 1000 wide, a cut
  // from 900 to 1100 becomes 900 to 1000, and one lying wholly outside becomes empty.
  const RECT cut = IntersectRects(wanted, whole);
  const bool empty = cut.right <= cut.left || cut.bottom <= cut.top;
  if (empty && !decision.CutAnyway(path)) return PageOutcome::kSkipped;
  // Leaving here spares the page another JPEG encoding that would change nothing but its quality.
  if (RectsEqual(cut, whole)) return PageOutcome::kCounted;
  const ProCutOutside outside = settings.outside;
  return WriteCutPage(
      path,
      [cut, empty, outside](const cv::Mat& picture) -> std::optional<cv::Mat> {
        const cv::Scalar white(255, 255, 255);
        if (outside == ProCutOutside::kCut) {
          // RewritePagePictures refuses a picture without pixels, so an emptied page becomes a
          // single white one. Otherwise clone gives the cut its own pixels instead of a view into
          // picture.
          return empty ? cv::Mat(1, 1, CV_8UC3, white)
                       : picture(cv::Rect(cut.left, cut.top, cut.right - cut.left, cut.bottom - cut.top)).clone();
        }
        cv::Mat result(picture.size(), CV_8UC3, white);
        if (!empty) {
          const cv::Rect kept(cut.left, cut.top, cut.right - cut.left, cut.bottom - cut.top);
          // picture must be CV_8UC3 like result: with another type, copyTo would allocate new
          // memory for the temporary view and result would stay white.
          picture(kept).copyTo(result(kept));
        }
        return result;
      },
      "CProCutWindow::CutPicture");
}

PageResult WriteCutPage(const std::u16string& path, const PictureEdit& cut, const char* caller) {
  cv::Size written;
  const FileProblem problem =
      RewritePagePictures(IMG_INDEX_PATH{path, g_vecImageUnits.find_file(path)}, cut, PictureWrite{}, &written);
  if (problem != FileProblem::kNone) {
    g_logger.LogError("[%s--%d]Cut page not written---FileName:%s", caller, __LINE__,
                      std::filesystem::path(path).c_str());
    return problem;
  }
  // Reached only after a successful replacement, when written holds the size of the new displayed
  // file; a failed page keeps the size in its record.
  UpdateRecordsShowing(path, written.width, written.height);
  return PageOutcome::kDone;
}
