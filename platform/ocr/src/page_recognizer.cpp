// Recognition of one page at a time by a tesseract instance, and the layout read from its results.
#include "page_recognizer.h"

#include <leptonica/allheaders.h>
#include <tesseract/resultiterator.h>

namespace ocr {

namespace {

// Runs tesseract over image files one at a time and turns its results into a PageLayout. The
// language has to be loaded by init first; recognise then reads a file and leaves the results in
// the instance, where layout walks them word by word. While recognition runs, tesseract polls
// cancel_requested, and a cancel sets the flag shared with the other recognizers, so their pages
// stop as well.
struct PixDeleter {
  void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPointer = std::unique_ptr<Pix, PixDeleter>;

Box box_at(const tesseract::ResultIterator& iterator, tesseract::PageIteratorLevel level) {
  Box box;
  iterator.BoundingBox(level, &box.left, &box.top, &box.right, &box.bottom);
  return box;
}

}  // namespace

PageRecognizer::PageRecognizer(DocumentEvents* events, std::atomic<bool>& abandoned)
    : events_(events), abandoned_(abandoned) {
  monitor_.cancel = &PageRecognizer::cancel_requested;
  // The monitor keeps a bare pointer to this object, which therefore has to stay at its address.
  monitor_.cancel_this = this;
}

bool PageRecognizer::cancel_requested(void* recognizer, int /*words*/) {
  auto* self = static_cast<PageRecognizer*>(recognizer);
  // Once any page has cancelled, the events are no longer asked.
  if (self->abandoned_) return true;
  bool cancel = false;
  if (self->events_ != nullptr) self->events_->OnProgress(self->monitor_.progress, cancel);
  if (cancel) self->abandoned_ = true;
  return cancel;
}

Result PageRecognizer::init(const EngineSettings& settings, const DocumentProcessingParams& params) {
  if (api_.Init(settings.data_folder.c_str(), params.recognizer.text_language.c_str()) != 0) {
    return Result::failure("the engine could not load the language " + params.recognizer.text_language);
  }
  api_.SetPageSegMode(params.segment_automatically ? tesseract::PSM_AUTO : tesseract::PSM_SINGLE_BLOCK);
  return {};
}

Result PageRecognizer::recognise(const std::string& path, bool auto_resolution, int jpeg_quality) {
  PixPointer pix(pixRead(path.c_str()));
  if (!pix) return Result::failure("the image " + path + " could not be read whole");
  // leptonica refuses a JPEG with damaged data. Without a density tesseract estimates the resolution from the text.
  density_ = static_cast<int>(pixGetYRes(pix.get()));
  // Has to come after density_ is read: layout still sizes the page by the file's own density,
  // which this wipes from the picture.
  if (auto_resolution) pixSetResolution(pix.get(), 0, 0);
  // No input name: the PDF renderer then encodes the picture at the quality asked for instead of
  // embedding the file as it is.
  api_.SetInputName(nullptr);
  api_.SetVariable("jpg_quality", std::to_string(jpeg_quality).c_str());
  api_.SetImage(pix.get());
  const int recognised = api_.Recognize(&monitor_);
  // Checked before the return code, so that a stopped page is reported as cancelled and not as
  // failed.
  if (abandoned_) return Result::cancellation();
  if (recognised != 0) return Result::failure("the page " + path + " could not be recognised");
  return {};
}

PageLayout PageRecognizer::layout() {
  PageLayout page;
  page.resolution = density_ > 0 ? density_ : api_.GetSourceYResolution();
  // The picture still belongs to the tesseract instance, so it is not destroyed here.
  if (Pix* picture = api_.GetInputImage()) {
    page.width = static_cast<int>(pixGetWidth(picture));
    page.height = static_cast<int>(pixGetHeight(picture));
  }
  std::unique_ptr<tesseract::ResultIterator> iterator(api_.GetIterator());
  if (!iterator) return page;
  do {
    std::unique_ptr<char[]> text(iterator->GetUTF8Text(tesseract::RIL_WORD));
    // In a do-while loop continue goes to the condition, so the iterator still moves on past a
    // blank word.
    if (!text || text[0] == '\0') continue;
    // The check for empty opens a paragraph even when the page's first word was skipped as blank
    // and the iterator is already past the beginning.
    if (page.paragraphs.empty() || iterator->IsAtBeginningOf(tesseract::RIL_PARA)) page.paragraphs.emplace_back();
    std::vector<Line>& lines = page.paragraphs.back().lines;
    // A new paragraph has no lines yet, so its first word opens one wherever the iterator stands
    // in the text line.
    if (lines.empty() || iterator->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
      lines.push_back({box_at(*iterator, tesseract::RIL_TEXTLINE), {}});
    }
    lines.back().words.push_back({text.get(), box_at(*iterator, tesseract::RIL_WORD)});
  } while (iterator->Next(tesseract::RIL_WORD));
  return page;
}

}  // namespace ocr
