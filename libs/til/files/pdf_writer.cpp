// PDF documents of full-page JPEG images built with MuPDF.
#include "pdf_writer.h"

#include "jpeg_codec.h"
#include "pdf_page_tree.h"
#include "pdfa_identity.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace til {

namespace {

// Builds or extends a PDF whose added pages are single JPEG images. The constructor opens a
// temporary copy of an existing file or starts an empty document. Both public ways of adding a
// page end in the private add_page, which makes the image, its resources, the drawing commands and
// the page object, then links the page in at the end. Nothing reaches the target path until save,
// which either updates the copy or writes the document out whole, and then commits. Owners such as
// PageParts release what was already made when a later step raises.
bool is_regular_file(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// MuPDF needs the context to drop a buffer, so the deleter carries it; that context must outlive
// the pointer.
struct BufferDrop {
  fz_context* context;
  void operator()(fz_buffer* buffer) const { fz_drop_buffer(context, buffer); }
};

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file in one block of its exact size, read with one copy: a
// book's worth of camera JPEGs passes through here. Raises 30 or 9.
fz_buffer* read_file(fz_context* context, const std::string& path) {
  const std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  require(file != nullptr, TIL_ERROR_CREATE_JPEG_FILE);
  struct stat info {};
  require(fstat(fileno(file.get()), &info) == 0, TIL_ERROR_CREATE_JPEG_FILE);
  // add_jpeg_file later narrows the length to int, so a larger file has to stop here.
  require(info.st_size <= INT32_MAX, TIL_ERROR_OUT_OF_MEMORY);
  const auto size = static_cast<size_t>(info.st_size);
  // An empty file still asks for one byte, because malloc(0) may return null and would pass for a
  // lack of memory.
  std::unique_ptr<unsigned char, decltype(&std::free)> data(
      static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1)), &std::free);
  require(data != nullptr, TIL_ERROR_OUT_OF_MEMORY);
  require(std::fread(data.get(), 1, size, file.get()) == size, TIL_ERROR_CREATE_JPEG_FILE);
  // MuPDF's default allocator is malloc: the buffer takes the block over.
  fz_buffer* buffer = nullptr;
  mupdf_run(context, TIL_ERROR_OUT_OF_MEMORY, [&] { buffer = fz_new_buffer_from_data(context, data.get(), size); });
  data.release();
  return buffer;
}

// What one page's construction holds; released on every path.
struct PageParts {
  fz_context* context;
  fz_image* image = nullptr;
  pdf_obj* image_object = nullptr;
  pdf_obj* resources = nullptr;
  fz_buffer* contents = nullptr;
  pdf_obj* page = nullptr;

  // These drops give up this function's own references; objects the document has taken in stay
  // alive through its references.
  ~PageParts() {
    pdf_drop_obj(context, page);
    fz_drop_buffer(context, contents);
    pdf_drop_obj(context, resources);
    pdf_drop_obj(context, image_object);
    fz_drop_image(context, image);
  }
};

// YCCK counts as CMYK because it is a transformed form of the same four inks; YCbCr likewise falls
// to RGB.
fz_colorspace* colour_space_of(fz_context* context, const PageJpeg& page) {
  switch (page.colour_space) {
    case jpeg_gray: return fz_device_gray(context);
    case jpeg_cmyk:
    case jpeg_ycck: return fz_device_cmyk(context);
    default: return fz_device_rgb(context);
  }
}

bool is_cmyk(const PageJpeg& page) { return page.colour_space == jpeg_cmyk || page.colour_space == jpeg_ycck; }

// Wraps the JPEG data in a MuPDF image without decoding it, which is why the size, density and
// colour space must come from the page description. The caller owns the returned image.
fz_image* jpeg_image(fz_context* context, const PageJpeg& page, fz_buffer* bytes) {
  fz_compressed_buffer* compressed = nullptr;
  mupdf_run(context, TIL_ERROR_PDF_MALLOC, [&] { compressed = fz_malloc_struct(context, fz_compressed_buffer); });
  compressed->params.type = FZ_IMAGE_JPEG;
  // Minus one leaves the transform unset, so the markers in the JPEG data decide.
  compressed->params.u.jpeg.color_transform = -1;
  // Tested rather than run with mupdf_run, because the half-built structure must be dropped before
  // the code is raised. A shared buffer gains a reference; bare bytes are copied, so the caller
  // may free them afterwards.
  if (!mupdf_succeeds(context, [&] {
        compressed->buffer =
            bytes != nullptr ? fz_keep_buffer(context, bytes)
                             : fz_new_buffer_from_copied_data(context, page.bytes, static_cast<size_t>(page.length));
      })) {
    fz_drop_compressed_buffer(context, compressed);
    fail(TIL_ERROR_PDF_NEW_BUFFER);
  }
  fz_image* image = nullptr;
  // The image takes over the compressed buffer, and MuPDF drops it itself if this call fails, so
  // there is no drop here.
  mupdf_run(context, TIL_ERROR_PDF_NEW_IMAGE, [&] {
    image = fz_new_image_from_compressed_buffer(context, page.width, page.height, 8, colour_space_of(context, page),
                                                page.dpi_x, page.dpi_y, 0, 0, nullptr, nullptr, compressed, nullptr);
  });
  return image;
}

// Adobe's CMYK JPEGs hold inverted inks.
void declare_inverted_inks(fz_context* context, pdf_obj* image_object) {
  mupdf_run(context, TIL_ERROR_PDF_NEW_IMAGE, [&] {
    pdf_obj* decode = pdf_dict_put_array(context, image_object, PDF_NAME(Decode), 8);
    // Writes the pair 1 0 for each of the four inks, where the default is 0 1: a stored 255 then
    // means no ink and a stored 0 full ink.
    for (int i = 0; i < 8; ++i) pdf_array_push_int(context, decode, i % 2 == 0 ? 1 : 0);
  });
}

}  // namespace

// The result borrows bytes, which must stay valid until the page has been added.
PageJpeg page_jpeg_from_bytes(const uint8_t* bytes, int length) {
  const JpegHeader header = read_jpeg_header(bytes, length);
  return PageJpeg{bytes,        length,       header.width,        header.height,
                  header.dpi_x, header.dpi_y, header.colour_space, header.adobe_inverted};
}

PdfWriter::PdfWriter(const std::string& path, int pdfa_mode) : file_(path), pdfa_(pdfa_mode != 0) {
  fz_context* context = context_.get();
  // A missing path, or one that is not a regular file, takes the route of a new document.
  existed_ = is_regular_file(path);
  pdf_document* document = nullptr;
  if (existed_) {
    // The document is opened from the copy, so neither reading nor an incremental save touches the
    // original.
    require(file_.create_from_existing(), TIL_ERROR_PDF_OPEN);
    mupdf_run(context, TIL_ERROR_PDF_OPEN, [&] { document = pdf_open_document(context, file_.temp_path().c_str()); });
    // Handed to the owner before the checks below, so that a refusal still drops the document.
    owned_.document = document;
    bool encrypted = true;
    mupdf_run(context, TIL_ERROR_PDF_OPEN, [&] {
      // An encrypted file may open without asking for a password, so the trailer's /Encrypt entry
      // is checked as well.
      encrypted = pdf_needs_password(context, document) ||
                  pdf_dict_get(context, pdf_trailer(context, document), PDF_NAME(Encrypt)) != nullptr;
    });
    require(!encrypted, TIL_ERROR_PDF_NEED_PASSWORD);
    require_sound_page_tree(context, document, PageTreeUse::append);
    return;
  }
  mupdf_run(context, TIL_ERROR_PDF_NEW_DOCUMENT, [&] { document = pdf_create_document(context); });
  owned_.document = document;
  // Reached by new documents alone: an existing file has returned above, and for it the mode
  // merely makes save write the file whole.
  if (pdfa_) add_pdfa_identity(context, document, pdfa_mode);
}

void PdfWriter::add_page(const PageJpeg& page) { add_page(page, nullptr); }

void PdfWriter::add_jpeg_file(const std::string& path) {
  fz_context* context = context_.get();
  // Kept until add_page returns, because data and the page description point into this buffer; the
  // image holds a reference of its own.
  const std::unique_ptr<fz_buffer, BufferDrop> bytes(read_file(context, path), BufferDrop{context});
  unsigned char* data = nullptr;
  const size_t length = fz_buffer_storage(context, bytes.get(), &data);
  add_page(page_jpeg_from_bytes(data, static_cast<int>(length)), bytes.get());
}

// The steps depend on one another: the image object goes into the resources, the resources and
// contents into the page, and the page into the tree last. A failure before the insertion
// therefore leaves the tree without a half-made page.
void PdfWriter::add_page(const PageJpeg& page, fz_buffer* bytes) {
  fz_context* context = context_.get();
  pdf_document* document = owned_.document;
  PageParts parts{context};
  parts.image = jpeg_image(context, page, bytes);
  mupdf_run(context, TIL_ERROR_PDF_NEW_IMAGE,
            [&] { parts.image_object = pdf_add_image(context, document, parts.image); });
  // Has to follow pdf_add_image, since the /Decode array goes into the image's dictionary in the
  // document.
  if (is_cmyk(page) && page.adobe_inverted) declare_inverted_inks(context, parts.image_object);

  // The image covers the whole page, which has the image's size at its resolution.
  const int dpi_x = page.dpi_x > 0 ? page.dpi_x : 96;
  const int dpi_y = page.dpi_y > 0 ? page.dpi_y : 96;
  // Pixels become points of 1/72 inch: 1240 pixels at 150 dpi give 595.2. The axes are computed
  // apart, so unequal densities keep the right proportions.
  const fz_rect media_box{0, 0, static_cast<float>(page.width) * 72.0f / static_cast<float>(dpi_x),
                          static_cast<float>(page.height) * 72.0f / static_cast<float>(dpi_y)};
  mupdf_run(context, TIL_ERROR_PDF_NEW_DEVICE, [&] {
    parts.resources = pdf_new_dict(context, document, 1);
    pdf_obj* images = pdf_dict_put_dict(context, parts.resources, PDF_NAME(XObject), 1);
    // The name must match the one drawn in the page contents below.
    pdf_dict_puts(context, images, "Im0", parts.image_object);
  });
  mupdf_run(context, TIL_ERROR_PDF_PLOT_IMAGE, [&] {
    parts.contents = fz_new_buffer(context, 64);
    // PDF draws an image into a square of one unit, so the matrix scales that square to the page's
    // width and height; q and Q keep the change local.
    fz_append_printf(context, parts.contents, "q %g 0 0 %g 0 0 cm /Im0 Do Q\n", media_box.x1, media_box.y1);
  });
  // This creates the page object without linking it into the page tree; the insertion below does
  // that.
  mupdf_run(context, TIL_ERROR_PDF_NEW_PAGE,
            [&] { parts.page = pdf_add_page(context, document, media_box, 0, parts.resources, parts.contents); });
  // Adding objects can make MuPDF read a repaired file's objects anew, so the tree checked on
  // opening need not be the one the page goes into; inserting walks its parents unchecked.
  require_sound_page_tree(context, document, PageTreeUse::append);
  // INT_MAX stands for the position after the last page, so pages keep the order in which they
  // were added.
  mupdf_run(context, TIL_ERROR_PDF_ADD_PAGE, [&] { pdf_insert_page(context, document, INT_MAX, parts.page); });
}

// Picks the way of writing. An incremental update needs an existing file that is PDF/A neither by
// the requested mode nor by its own metadata, and MuPDF's consent; all else is rewritten whole.
void PdfWriter::save() {
  fz_context* context = context_.get();
  pdf_document* document = owned_.document;
  bool incremental = false;
  // A PDF/A file may not hold incremental updates: it is rewritten whole.
  if (existed_ && !pdfa_ && !claims_pdfa(context, document))
    mupdf_run(context, TIL_ERROR_PDF_SAVE, [&] { incremental = pdf_can_be_saved_incrementally(context, document); });

  pdf_write_options options{};
  if (incremental) {
    // An incremental save appends to the file it is given, so it must go to the copy the document
    // was opened from, which already holds the earlier bytes.
    options.do_incremental = 1;
    mupdf_run(context, TIL_ERROR_PDF_SAVE,
              [&] { pdf_save_document(context, document, file_.temp_path().c_str(), &options); });
    require(file_.commit(), TIL_ERROR_PDF_SAVE);
    return;
  }
  // A whole rewrite goes to a file of its own: the copy may still be read from.
  win::ReplacingFile whole(file_.final_path());
  require(whole.create(), TIL_ERROR_PDF_SAVE);
  mupdf_run(context, TIL_ERROR_PDF_SAVE,
            [&] { pdf_save_document(context, document, whole.temp_path().c_str(), &options); });
  // On this path the new file replaces the target, and the copy behind file_ is never committed.
  require(whole.commit(), TIL_ERROR_PDF_SAVE);
}

}  // namespace til
