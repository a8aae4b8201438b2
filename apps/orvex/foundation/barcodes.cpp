// Reading the barcodes of an image file with zbar.
#include <memory>

#include <zbar.h>

#include <win/text.h>

#include "public_data.h"
#include "foundation/picture_files.h"

namespace {

// Reads a picture as grey pixels, lets zbar scan them and returns the text of each symbol found,
// in zbar's order and with repeats kept. A missing path, an unreadable picture and a scan without
// a result all give an empty list, so callers cannot tell them apart. The scanner and image
// handles are released on each way out.
struct ScannerFree {
  void operator()(zbar::zbar_image_scanner_t* scanner) const { zbar::zbar_image_scanner_destroy(scanner); }
};
struct ImageFree {
  void operator()(zbar::zbar_image_t* image) const { zbar::zbar_image_destroy(image); }
};

}  // namespace

std::vector<std::u16string> CPublicData::DecodeBarcodes(const char16_t* path) {
  std::vector<std::u16string> texts;
  if (path == nullptr) return texts;
  const cv::Mat gray = ReadGreyPicture(std::filesystem::path(win::utf16_to_utf8(path)));
  // zbar takes the pixels as one block without row gaps, so a picture with padded rows cannot be
  // handed over.
  if (gray.empty() || !gray.isContinuous()) return texts;
  const std::unique_ptr<zbar::zbar_image_scanner_t, ScannerFree> scanner(zbar::zbar_image_scanner_create());
  const std::unique_ptr<zbar::zbar_image_t, ImageFree> image(zbar::zbar_image_create());
  if (scanner == nullptr || image == nullptr) return texts;
  // ZBAR_NONE addresses all symbologies at once, so this must come before the ISBN-10 exception or
  // it would switch that back on.
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
  // An ISBN-10 reads as its EAN-13 already.
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_ISBN10, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image.get(), static_cast<unsigned>(gray.cols), static_cast<unsigned>(gray.rows));
  // Y800 holds one byte per pixel, so 640 by 480 means 307200 bytes. With no cleanup handler zbar
  // does not free them; gray is declared before the image and so outlives it.
  zbar::zbar_image_set_data(image.get(), gray.data, gray.total(), nullptr);
  if (zbar::zbar_scan_image(scanner.get(), image.get()) <= 0) return texts;
  for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(image.get()); symbol != nullptr;
       symbol = zbar::zbar_symbol_next(symbol)) {
    // zbar hands out its texts as UTF-8.
    texts.push_back(win::utf8_to_utf16(zbar::zbar_symbol_get_data(symbol)));
  }
  return texts;
}
