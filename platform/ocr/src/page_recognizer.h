// One tesseract instance recognising pages one after another, with cancel inside recognition.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include "ocr/engine.h"

namespace ocr {

class PageRecognizer {
 public:
  // Cancellation of a whole document: set by any page's cancel, read by every recognizer.
  PageRecognizer(DocumentEvents* events, std::atomic<bool>& abandoned);

  Result init(const EngineSettings& settings, const DocumentProcessingParams& params);
  // On ok the instance holds the page's results until the next page.
  Result recognise(const std::string& path, bool auto_resolution, int jpeg_quality);
  // Sized by the image file's density, else by the resolution the engine worked at.
  PageLayout layout();
  tesseract::TessBaseAPI& api() { return api_; }

 private:
  static bool cancel_requested(void* recognizer, int words);

  tesseract::TessBaseAPI api_;
  DocumentEvents* events_;
  std::atomic<bool>& abandoned_;
  tesseract::ETEXT_DESC monitor_;
  int density_ = 0;  // of the image file in hand, 0 when it names none
};

}  // namespace ocr
