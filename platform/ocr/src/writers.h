// The document writers behind the engine's export: each writes the recognised pages to a path.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ocr/engine.h"

namespace ocr {

// Told after each page is written; false cancels the export.
using PageWritten = std::function<bool(int page)>;

// UTF-8 text, pages separated by a form feed.
Result write_text(const std::string& path, const std::vector<PageLayout>& pages, const PageWritten& written);

// RTF and DOCX: a section per page sized by the parameters, a paragraph per recognised paragraph.
Result write_rtf(const std::string& path, const std::vector<PageLayout>& pages, const RtfExportParams& params,
                 const PageWritten& written);
Result write_docx(const std::string& path, const std::vector<PageLayout>& pages, const RtfExportParams& params,
                  const PageWritten& written);

// XLS (BIFF8) and XLSX: a worksheet per page, a row per line, cells split at wide gaps; what
// passes the format's limits is cut with a note.
Result write_xls(const std::string& path, const std::vector<PageLayout>& pages, const PageWritten& written);
Result write_xlsx(const std::string& path, const std::vector<PageLayout>& pages,
                  const std::filesystem::path& working_folder, const PageWritten& written);

// The renderer's one-page PDFs joined in order into the output, as PDF/A-2B when asked.
Result finish_pdf(const std::vector<std::filesystem::path>& page_files, const std::string& path, bool pdfa,
                  const PageWritten& written);

}  // namespace ocr
