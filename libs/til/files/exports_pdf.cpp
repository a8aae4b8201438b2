// Exported PDF functions and the any-document loader.
#include "conversion_steps.h"
#include "failure.h"
#include "image_file.h"
#include "pdf_pages.h"
#include "pdf_reader.h"
#include "pdfa_identity.h"
#include "tiff_file.h"
#include "utf8_path.h"

#include <til/til.h>

using namespace til;

namespace {

// Checks for the raw pixel exports. The format range includes one-bit TIL_DIB_BW, and the final
// size test comes last because it needs the bits per pixel of a format already accepted.
void check_raw_image(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels, int quality,
                     const char16_t* pdfPath) {
  require(handle != nullptr, TIL_ERROR_INVALID_HANDLE);
  require(width > 0 && height > 0, TIL_ERROR_INVALID_SIZE);
  require(quality >= 0 && quality <= 100, TIL_ERROR_INVALID_QUALITY);
  require(pixels != nullptr && pdfPath != nullptr, TIL_ERROR_NULL_POINTER);
  require(fmt >= TIL_DIB_RGB && fmt <= TIL_DIB_BW, TIL_ERROR_INVALID_DIB_FORMAT);
  require(is_valid_size(width, height, bits_per_pixel(fmt)), TIL_ERROR_INVALID_SIZE);
}

// The pointers are tested before the length, so a null JPEG with length 0 is reported as a null
// pointer.
void check_jpeg(TIL_HANDLE handle, const unsigned char* jpeg, int length, const char16_t* pdfPath) {
  require(handle != nullptr, TIL_ERROR_INVALID_HANDLE);
  require(jpeg != nullptr && pdfPath != nullptr, TIL_ERROR_NULL_POINTER);
  require(length > 0, TIL_ERROR_INVALID_SIZE);
}

void check_image_file(TIL_HANDLE handle, const char16_t* imagePath, int quality, const char16_t* pdfPath) {
  require(handle != nullptr, TIL_ERROR_INVALID_HANDLE);
  require(imagePath != nullptr && pdfPath != nullptr, TIL_ERROR_NULL_POINTER);
  require(quality >= 0 && quality <= 100, TIL_ERROR_INVALID_QUALITY);
}

// Run after the common checks, so a call with both a bad picture and a bad mode reports the
// picture. The plain PDF exports skip it and pass mode 0 themselves.
void check_pdfa_mode(int pdfaMode) { require(is_pdfa_mode(pdfaMode), TIL_ERROR_PDFA_MODE); }

// The JPEG header is read before the document is touched, so bad bytes leave
// the file alone.
void write_jpeg_page(const unsigned char* jpeg, int length, int pdfa_mode, const char16_t* pdfPath) {
  // The path is converted before anything else, so a failure here also comes before the writer
  // exists.
  const std::string path = utf8_path(pdfPath);
  const PageJpeg page = page_jpeg_from_bytes(jpeg, length);
  PdfWriter writer(path, pdfa_mode);
  writer.add_page(page);
  writer.save();
}

// Pages are added to the writer and save comes last; if adding the page fails, save is never
// reached.
void write_raw_page(int fmt, int width, int height, const unsigned char* pixels, int dpiX, int dpiY, int quality,
                    int pdfa_mode, const char16_t* pdfPath) {
  PdfWriter writer(utf8_path(pdfPath), pdfa_mode);
  add_raw_image_page(writer, fmt, width, height, pixels, dpiX, dpiY, quality);
  writer.save();
}

// The image is opened only after the writer exists, unlike write_jpeg_page, which reads its input
// first.
void write_image_file_page(const char16_t* imagePath, int quality, int pdfa_mode, const char16_t* pdfPath) {
  const std::string image = utf8_path(imagePath);
  PdfWriter writer(utf8_path(pdfPath), pdfa_mode);
  add_image_file_page(writer, image, quality);
  writer.save();
}

// Page -1 stands for the last page.
int chosen_page(int page, int count) {
  // Must come before -1 is replaced: with no pages, -1 would turn into 0 and be reported as a bad
  // index instead of an empty document. With 5 pages, -1 gives 5, while 0 and 6 are refused.
  require(count > 0, TIL_ERROR_PDF_NO_PAGE);
  if (page == -1) page = count;
  require(page >= 1 && page <= count, TIL_ERROR_PDF_PAGE_INDEX);
  return page;
}

// Returns a BMP, JPEG or PNG as top-down pixels. BGR and BGRA are swapped and reported as RGB and
// RGBA; the other formats, such as gray, keep their pixels and their code.
void load_bitmap_document(const SourceFile& source, int file_type, int* fmt, int* width, int* height,
                          unsigned char** pixels) {
  const Bitmap bitmap = load_bitmap(source, file_type);
  // The format is taken from the bitmap before the swap, and the choice of swap and the reported
  // fmt both depend on this value, so they cannot disagree.
  const int stored = bitmap_format(bitmap.get(), Depth32::accepted);
  require(stored >= 0, TIL_ERROR_INVALID_DIB_FORMAT);
  // Copies the pixels out of the bitmap, so the swaps below work on this copy and each replaces it
  // with a new one.
  Dib image = top_down_pixels(bitmap.get());
  *width = image.width;
  *height = image.height;
  // Colour comes out red first, where FreeImage keeps blue first.
  if (stored == TIL_DIB_BGR)
    image = swap_red_blue_24(image.pixels.data(), image.width, image.height);
  else if (stored == TIL_DIB_BGRA)
    image = swap_red_blue_32(image.pixels.data(), image.width, image.height);
  *fmt = stored == TIL_DIB_BGR ? TIL_DIB_RGB : stored == TIL_DIB_BGRA ? TIL_DIB_RGBA : stored;
  *pixels = image.pixels.release();
}

// Only this loader and the PDF one use the page number. The format, width and height are written
// by read_tiff_page.
void load_tiff_document(const std::string& path, int page, int* fmt, int* width, int* height, unsigned char** pixels) {
  const TiffFile file(path, "r");
  *pixels = read_tiff_page(file, chosen_page(page, tiff_page_count(file)), fmt, width, height).pixels.release();
}

// Always renders to TIL_DIB_RGB, the same red-first order that load_bitmap_document gives for
// colour. The dpi goes to the reader as the caller gave it.
void load_pdf_document(const std::string& path, int page, int dpi, int* fmt, int* width, int* height,
                       unsigned char** pixels) {
  PdfReader reader(path);
  const int chosen = chosen_page(page, reader.page_count());
  *fmt = TIL_DIB_RGB;
  *pixels = reader.render(chosen, TIL_DIB_RGB, dpi, width, height).pixels.release();
}

}  // namespace

extern "C" {

// Passes 0 as the PDF/A mode, which is what sets it apart from TIL_DIB_To_PDFA below.
int TIL_DIB_To_PDF(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels, int dpiX, int dpiY,
                   int quality, const char16_t* pdfPath) {
  return guarded([&] {
    check_raw_image(handle, fmt, width, height, pixels, quality, pdfPath);
    write_raw_page(fmt, width, height, pixels, dpiX, dpiY, quality, 0, pdfPath);
  });
}

int TIL_DIB_To_PDFA(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels, int dpiX, int dpiY,
                    int quality, int pdfaMode, const char16_t* pdfPath) {
  return guarded([&] {
    check_raw_image(handle, fmt, width, height, pixels, quality, pdfPath);
    check_pdfa_mode(pdfaMode);
    write_raw_page(fmt, width, height, pixels, dpiX, dpiY, quality, pdfaMode, pdfPath);
  });
}

// The JPEG bytes are placed on the page through page_jpeg_from_bytes, so there is no quality
// argument to check.
int TIL_JPEG_To_PDF(TIL_HANDLE handle, const unsigned char* jpeg, int length, const char16_t* pdfPath) {
  return guarded([&] {
    check_jpeg(handle, jpeg, length, pdfPath);
    write_jpeg_page(jpeg, length, 0, pdfPath);
  });
}

int TIL_JPEG_To_PDFA(TIL_HANDLE handle, const unsigned char* jpeg, int length, int pdfaMode, const char16_t* pdfPath) {
  return guarded([&] {
    check_jpeg(handle, jpeg, length, pdfPath);
    check_pdfa_mode(pdfaMode);
    write_jpeg_page(jpeg, length, pdfaMode, pdfPath);
  });
}

int TIL_IMAGE_To_PDF(TIL_HANDLE handle, const char16_t* imagePath, int quality, const char16_t* pdfPath) {
  return guarded([&] {
    check_image_file(handle, imagePath, quality, pdfPath);
    write_image_file_page(imagePath, quality, 0, pdfPath);
  });
}

// The three checks run before either path is used, so a refused argument leaves the PDF file
// untouched.
int TIL_IMAGE_To_PDFA(TIL_HANDLE handle, const char16_t* imagePath, int quality, int pdfaMode,
                      const char16_t* pdfPath) {
  return guarded([&] {
    check_image_file(handle, imagePath, quality, pdfPath);
    check_pdfa_mode(pdfaMode);
    write_image_file_page(imagePath, quality, pdfaMode, pdfPath);
  });
}

// The count is written only once the document has been opened and counted; on failure it keeps its
// old value.
int TIL_PDF_PAGE_COUNT(TIL_HANDLE handle, const char16_t* path, int* count) {
  return guarded([&] {
    require(handle != nullptr, TIL_ERROR_INVALID_HANDLE);
    require(path != nullptr, TIL_ERROR_NULL_POINTER);
    PdfReader reader(utf8_path(path));
    *count = reader.page_count();
  });
}

// The page goes to the reader as given: the rule that -1 means the last page belongs to
// chosen_page, which is not used here.
int TIL_PDF_To_DIB(TIL_HANDLE handle, const char16_t* path, int page, int fmt, int dpi, int* width, int* height,
                   unsigned char** pixels) {
  return guarded([&] {
    require(handle != nullptr, TIL_ERROR_INVALID_HANDLE);
    require(path != nullptr, TIL_ERROR_NULL_POINTER);
    require(fmt == TIL_DIB_RGB || fmt == TIL_DIB_BGR || fmt == TIL_DIB_GRAY, TIL_ERROR_INVALID_DIB_FORMAT);
    // A negative dpi means 96 and anything above 300 is held to 300, so -1 gives 96 and 600 gives
    // 300. Zero is not negative and goes through as 0.
    const int clamped = dpi < 0 ? 96 : dpi > 300 ? 300 : dpi;
    *pixels = nullptr;
    PdfReader reader(utf8_path(path));
    *pixels = reader.render(page, fmt, clamped, width, height).pixels.release();
  });
}

// Loads one page of whatever document the path names. Page and dpi have no effect for BMP, JPEG
// and PNG, and dpi has none for TIFF.
int TIL_IMAGE_To_DIB_EX(TIL_HANDLE handle, const char16_t* path, int page, int dpi, int* fmt, int* width, int* height,
                        unsigned char** pixels) {
  return guarded([&] {
    require(handle != nullptr, TIL_ERROR_INVALID_HANDLE);
    require(path != nullptr, TIL_ERROR_NULL_POINTER);
    *pixels = nullptr;
    // A file that cannot be opened is reported with TIL_ERROR_PDF_OPEN, whatever its extension
    // says, because the type is not known yet.
    const SourceFile source(utf8_path(path), TIL_ERROR_PDF_OPEN);
    const int file_type = file_type_of(source);
    // The type comes from the source and not from the caller. Whatever is not a bitmap type or
    // TIFF is tried as a PDF, so a file of an unknown kind fails in the PDF reader.
    if (is_bmp_jpeg_or_png(file_type))
      load_bitmap_document(source, file_type, fmt, width, height, pixels);
    else if (file_type == kFileTypeTiff)
      load_tiff_document(source.name(), page, fmt, width, height, pixels);
    else
      load_pdf_document(source.name(), page, dpi, fmt, width, height, pixels);
  });
}

}  // extern "C"
