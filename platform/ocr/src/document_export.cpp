// Export of a processed document by format code, through a temporary renamed into place.
#include <win/replacing_file.h>

#include "ocr/engine.h"
#include "writers.h"

namespace ocr {

namespace {

// Exports the stored page layouts by handing them to the writer for the format code.
// write_format() also checks that the parameters are of the kind that format takes; a mismatch
// breaks out of the switch to the failure at its end. Document::Export() gives the writer a
// temporary path and puts the file in place only after the writer succeeds, so a failure or cancel
// discards it.
Result write_format(const std::string& path, int format, const ExportParams& params,
                    const std::vector<PageLayout>& pages, const std::filesystem::path& working_folder,
                    const std::vector<std::filesystem::path>& pdf_pages,
                    const std::optional<PdfExportParams>& pdf_synthesis, const PageWritten& written) {
  switch (format) {
    case format_text:
      if (!std::holds_alternative<TextExportParams>(params)) break;
      return write_text(path, pages, written);
    case format_rtf:
    case format_docx: {
      const auto* rtf = std::get_if<RtfExportParams>(&params);
      if (rtf == nullptr) break;
      return format == format_rtf ? write_rtf(path, pages, *rtf, written) : write_docx(path, pages, *rtf, written);
    }
    case format_xls:
      if (!std::holds_alternative<XlExportParams>(params)) break;
      return write_xls(path, pages, written);
    case format_xlsx:
      if (!std::holds_alternative<XlExportParams>(params)) break;
      return write_xlsx(path, pages, working_folder, written);
    case format_pdf: {
      const auto* pdf = std::get_if<PdfExportParams>(&params);
      if (pdf == nullptr) break;
      if (!pdf_synthesis || pdf_pages.size() != pages.size()) {
        return Result::failure("the document was not processed for PDF");
      }
      // The pictures were encoded while the pages were recognised, so the quality cannot change
      // here: pages processed at 45 are refused for an export at 80.
      if (pdf_synthesis->picture_quality != pdf->picture_quality) {
        return Result::failure("the PDF was processed at another picture quality");
      }
      return finish_pdf(pdf_pages, path, pdf->pdfa, written);
    }
    default: return Result::failure("no export format " + std::to_string(format));
  }
  return Result::failure("the export parameters do not fit the format " + std::to_string(format));
}

}  // namespace

Result Document::Export(const std::string& path, int format, const ExportParams& params, DocumentEvents* events) {
  // Process() clears the layouts when it fails or is cancelled, so this also refuses an export
  // after such a run.
  if (layouts_.empty()) return Result::failure("the document was not processed");
  win::ReplacingFile file(path);
  if (!file.create()) return Result::failure("no temporary file can be made beside " + path);
  // Writers call this with a page index and stop when it returns false. Without events it returns
  // true each time.
  const PageWritten written = [events](int page) {
    return events == nullptr || events->OnPageProcessed(page, page_stage_written) != Status::cancelled;
  };
  Result result = write_format(file.temp_path(), format, params, layouts_, settings_.working_folder, pdf_page_files_,
                               pdf_synthesis_, written);
  if (!result.ok()) {
    file.discard();
    return result;
  }
  if (!file.commit()) return Result::failure(path + " could not be put in place");
  return result;
}

}  // namespace ocr
