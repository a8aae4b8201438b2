// One page of the PDF export: size from the JPEG header, geometry, drawing, and the removal of a
// page that failed so that the document goes on without it.
#include "export/pdf_write.h"

#include <hpdf_doc.h>
#include <hpdf_objects.h>

#include <filesystem>

#include <win/text.h>

#include "export/fit_to_page_models.h"
#include "export/pdf_document.h"
#include "export/pdf_image_file.h"
#include "export/pdf_page_geometry.h"
#include "foundation/logger.h"
#include "foundation/picture_files.h"

namespace {

// The pixel size from the JPEG header, through the program's picture reader; libharu itself reads
// the file again to embed it.
bool read_jpeg_size(const std::string& path, int* width, int* height) {
  const PictureFacts facts = ReadPictureFacts(std::filesystem::path(path));
  *width = facts.width;
  *height = facts.height;
  // The sizes are filled in even when this is false, so the caller has to test the result before
  // using them.
  return facts.isJpeg() && facts.problem == FileProblem::kNone;
}

bool is_page(void* item, HPDF_Page page) {
  if (item == page) {
    return true;
  }
  // libharu arrays hold indirect objects through a proxy, so a Kids entry may be a wrapper whose
  // obj is the page. Every libharu object begins with this header, which makes the class readable
  // before the type is known.
  const auto* header = static_cast<HPDF_Obj_Header*>(item);
  return (header->obj_class & HPDF_OCLASS_ANY) == HPDF_OCLASS_PROXY && static_cast<HPDF_Proxy>(item)->obj == page;
}

// libharu has no call to take a page back: unhook it from the page tree and the page list.
// The page object stays behind unreferenced, which readers ignore.
void remove_page(HPDF_Doc document, HPDF_Page page) {
  HPDF_List_Remove(document->page_list, page);
  auto kids = static_cast<HPDF_Array>(HPDF_Dict_GetItem(document->cur_pages, "Kids", HPDF_OCLASS_ARRAY));
  if (kids != nullptr) {
    for (HPDF_UINT i = 0; i < kids->list->count; ++i) {
      void* item = HPDF_List_ItemAt(kids->list, i);
      if (is_page(item, page)) {
        HPDF_List_RemoveByIndex(kids->list, i);
        // A proxy belongs to the array entry just removed and is freed with it; the page object
        // itself is left to the document.
        if (item != page) {
          HPDF_Obj_Free(document->mmgr, item);
        }
        break;
      }
    }
  }
  // The removed page was the current one. The last remaining page takes over, or none when the
  // list is empty.
  document->cur_page =
      document->page_list->count > 0
          ? static_cast<HPDF_Page>(HPDF_List_ItemAt(document->page_list, document->page_list->count - 1))
          : nullptr;
}

}  // namespace

// The page is added before the picture is examined, so each failure after that has to take it out
// again: the unreadable picture does so directly, a PdfError in the catch below.
bool CPdfWrite::WritePage2FileAutoResize(HPDF_Doc document, HPDF_Font font, const char16_t* path, int page_width_mm,
                                         int page_height_mm, int dpi) {
  HPDF_Page page = nullptr;
  try {
    page = HPDF_AddPage(document);
    CheckPdf(document, page != nullptr ? HPDF_OK : HPDF_GetError(document));
    HPDF_Destination destination = HPDF_Page_CreateDestination(page);
    CheckPdf(document, destination != nullptr ? HPDF_OK : HPDF_GetError(document));
    // zoom_ is a percentage: 100 becomes a factor of 1.0.
    CheckPdf(document, HPDF_Destination_SetXYZ(destination, 0, 0, static_cast<HPDF_REAL>(zoom_) / 100.0f));
    if (font != nullptr) {
      CheckPdf(document, HPDF_Page_SetFontAndSize(page, font, 20));
    }
    const std::string file = win::utf16_to_utf8(path);
    int width = 0;
    int height = 0;
    if (!read_jpeg_size(file, &width, &height)) {
      g_logger.LogError("%s[%d] Load picture fail!", "CPdfWrite::WritePage2FileAutoResize", __LINE__);
      remove_page(document, page);
      return false;
    }
    const PdfPageGeometry geometry =
        ComputePdfPageGeometry(width, height, dpi, page_width_mm, page_height_mm, IsFitToPageDevice());
    if (!IsPdfPageSizeValid(geometry)) {
      throw PdfError{HPDF_PAGE_INVALID_SIZE};
    }
    CheckPdf(document, HPDF_Page_SetWidth(page, geometry.width_points()));
    CheckPdf(document, HPDF_Page_SetHeight(page, geometry.height_points()));
    // Scales the page's units from points to image pixels, so the offsets and image size can be
    // used as they are. At 300 dpi the unit is 0.24, and a width of 2480 pixels covers 595.2
    // points. It has to come before the drawing.
    const HPDF_REAL unit = 72.0f / static_cast<HPDF_REAL>(geometry.dpi);
    CheckPdf(document, HPDF_Page_Concat(page, unit, 0, 0, unit, 0, 0));
    DrawImage(document, file.c_str(), geometry.x, geometry.y);
    return true;
  } catch (const PdfError& error) {
    // Null when adding the page itself failed, and then there is nothing to unhook.
    if (page != nullptr) {
      remove_page(document, page);
    }
    g_logger.LogError("%s [%d]PDF CreateError[%d]", "CPdfWrite.cpp", __LINE__, static_cast<int>(error.error_no));
    // libharu keeps an error until it is reset; left in place, it would spoil the pages that
    // follow.
    HPDF_ResetError(document);
    return false;
  }
}

void CPdfWrite::DrawImage(HPDF_Doc document, const char* path, int x, int y) {
  HPDF_Image image = HPDF_LoadJpegImageFromFile(document, path);
  CheckPdf(document, image != nullptr ? HPDF_OK : HPDF_GetError(document));
  // The result can be ignored: on false the image keeps its bytes in memory and is drawn the same
  // way. Done for each page, this keeps the pictures from piling up in memory.
  KeepImageBytesInFile(document, image, path);
  const auto width = static_cast<HPDF_REAL>(HPDF_Image_GetWidth(image));
  const auto height = static_cast<HPDF_REAL>(HPDF_Image_GetHeight(image));
  CheckPdf(document, HPDF_Page_DrawImage(HPDF_GetCurrentPage(document), image, static_cast<HPDF_REAL>(x),
                                         static_cast<HPDF_REAL>(y), width, height));
}
