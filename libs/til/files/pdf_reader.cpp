// Counting and rendering the pages of a PDF file with MuPDF.
#include "pdf_reader.h"

#include "pdf_page_tree.h"

#include <cstring>

namespace til {

namespace {

// Opens a PDF, counts its pages and renders one of them into a raw image. The constructor checks
// the page tree before anything else walks it. render then goes from loading the page through a
// size check, a white pixmap and a draw device to a copy of the rows, with codes that tell the
// stages apart. RenderParts holds the MuPDF objects in between, so a stage that raises still
// releases the earlier ones.
struct RenderParts {
  fz_context* context;
  fz_page* page = nullptr;
  fz_pixmap* pixmap = nullptr;
  fz_device* device = nullptr;

  ~RenderParts() {
    fz_drop_device(context, device);
    fz_drop_pixmap(context, pixmap);
    fz_drop_page(context, page);
  }
};

// Formats other than BGR and gray render as RGB, which matches the 24 bits that render assumes for
// them.
fz_colorspace* colour_space_for(fz_context* context, int format) {
  switch (format) {
    case TIL_DIB_BGR: return fz_device_bgr(context);
    case TIL_DIB_GRAY: return fz_device_gray(context);
    default: return fz_device_rgb(context);
  }
}

}  // namespace

PdfReader::PdfReader(const std::string& path) : source_(path, TIL_ERROR_PDF_OPEN) {
  fz_context* context = context_.get();
  pdf_document* document = nullptr;
  mupdf_run(context, TIL_ERROR_PDF_OPEN, [&] { document = pdf_open_document(context, source_.name().c_str()); });
  // Ownership passes on before the tree check, so a refused document is still dropped when the
  // constructor raises.
  owned_.document = document;
  require_sound_page_tree(context, document, PageTreeUse::read);
}

int PdfReader::page_count() {
  fz_context* context = context_.get();
  int count = 0;
  mupdf_run(context, TIL_ERROR_PDF_GET_PAGE, [&] { count = pdf_count_pages(context, owned_.document); });
  return count;
}

Dib PdfReader::render(int page, int format, int dpi, int* width, int* height) {
  fz_context* context = context_.get();
  const int count = page_count();
  require(count > 0, TIL_ERROR_PDF_NO_PAGE);
  require(page >= 1 && page <= count, TIL_ERROR_PDF_PAGE_INDEX);

  RenderParts parts{context};
  // Callers count pages from 1, MuPDF from 0.
  mupdf_run(context, TIL_ERROR_PDF_LOAD_PAGE,
            [&] { parts.page = fz_load_page(context, &owned_.document->super, page - 1); });
  // PDF lengths are in 1/72 inch: at 144 dpi the scale is 2, and a page of 612 by 792 becomes 1224
  // by 1584 pixels.
  const float scale = static_cast<float>(dpi > 0 ? dpi : 96) / 72.0f;
  const fz_matrix matrix = fz_scale(scale, scale);
  fz_irect box{};
  mupdf_run(context, TIL_ERROR_PDF_LOAD_PAGE,
            [&] { box = fz_round_rect(fz_transform_rect(fz_bound_page(context, parts.page), matrix)); });
  const int box_width = box.x1 - box.x0;
  const int box_height = box.y1 - box.y0;
  // Checked before the pixmap is allocated, since a small file can declare a huge page. The size
  // is tested at 32 bits a pixel although the result has 8 or 24.
  require(is_within_pixel_ceiling(box_width, box_height) && is_valid_size(box_width, box_height, 32),
          TIL_ERROR_PDF_NEW_PIXMAP);

  // Rendered without alpha onto white: the pixels are what the caller gets.
  mupdf_run(context, TIL_ERROR_PDF_NEW_PIXMAP, [&] {
    // The pixmap keeps the box's own origin, so a page that does not start at 0,0 needs no shift
    // when drawn.
    parts.pixmap = fz_new_pixmap_with_bbox(context, colour_space_for(context, format), box, nullptr, 0);
    fz_clear_pixmap_with_value(context, parts.pixmap, 255);
  });
  mupdf_run(context, TIL_ERROR_PDF_DRAW_DEVICE,
            [&] { parts.device = fz_new_draw_device(context, fz_identity, parts.pixmap); });
  mupdf_run(context, TIL_ERROR_PDF_RUN_PAGE, [&] {
    fz_run_page(context, parts.page, parts.device, matrix, nullptr);
    // Closing completes the drawing and can throw, so it belongs inside the guarded call and
    // before the samples are read.
    fz_close_device(context, parts.device);
  });

  *width = box_width;
  *height = box_height;
  const int bits = format == TIL_DIB_GRAY ? 8 : 24;
  Dib image = Dib::allocate(box_width, box_height, bits);
  const auto stride = static_cast<size_t>(row_stride(box_width, bits));
  const auto row_bytes = static_cast<size_t>(box_width) * static_cast<size_t>(bits / 8);
  const unsigned char* samples = fz_pixmap_samples(context, parts.pixmap);
  const auto pixmap_stride = static_cast<size_t>(fz_pixmap_stride(context, parts.pixmap));
  // The two buffers may pad their rows differently, so rows are copied singly and without padding:
  // 5 pixels at 24 bits make 15 bytes, whatever the strides.
  for (int row = 0; row < box_height; ++row)
    std::memcpy(image.pixels.data() + row * stride, samples + row * pixmap_stride, row_bytes);
  return image;
}

}  // namespace til
