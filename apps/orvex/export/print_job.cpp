// The print jobs through Qt's printer (CUPS, or PDF files for the stand-in printer).
#include "export/print_job.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <thread>

#include <win/text.h>

#include "export/print_paper.h"
#include "image_files.h"
#include "logger.h"
#include "foundation/picture_files.h"

namespace {

// Offset of the picture in the space left over: of 101 free pixels, 1 gives 50 and 2 gives 101;
// other values give 0.
int aligned(int free_space, int alignment) {
  switch (alignment) {
    case 1: return free_space / 2;
    case 2: return free_space;
    default: return 0;
  }
}

// Sleeps in short steps, so that a stop is noticed after about 10 ms and not only after the whole
// wait. The steady clock keeps changes of the system time out of it.
void wait_unless_stopped(int milliseconds, const std::atomic<bool>& stop) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!stop.load() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Has to run before the painter begins on the printer. In a folder each copy becomes its own file,
// PrintDoc1.pdf, PrintDoc2.pdf and so on; the next job there uses the same names again.
void configure(QPrinter& printer, const PrintJobSettings& settings, int copy) {
  char name[32];
  std::snprintf(name, sizeof name, "PrintDoc%d", copy);
  if (settings.outputFolder.empty()) {
    printer.setPrinterName(QString::fromStdU16String(settings.printerName));
  } else {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((settings.outputFolder / (std::string(name) + ".pdf")).string()));
  }
  printer.setDocName(QString::fromLatin1(name));
  if (settings.paperCode == kCustomPaperCode && settings.imageDpi > 0) printer.setResolution(settings.imageDpi);
  const QPageLayout layout(PageSizeOfPaper(settings.paperCode, settings.paperWidthMm, settings.paperHeightMm),
                           settings.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0));
  printer.setPageLayout(layout);
}

// Draws one page file; nothing for a file that cannot be read.
void print_page(QPainter& painter, const QRectF& area_mm, const std::filesystem::path& file,
                const PrintJobSettings& settings) {
  int dpi = kDefaultImageDpi;
  // The result can be ignored because dpi already holds the default and is checked once more
  // below.
  GetMyExifInfo(file, &dpi);
  if (dpi < 1) dpi = kDefaultImageDpi;
  const cv::Mat image = ReadColourPicture(file);
  if (image.empty()) return;
  const QSize area(painter.device()->width(), painter.device()->height());
  // Derived for each direction from the drawable area: 2480 pixels over 210 mm give about 300 dpi.
  const QPointF printer_dpi(area.width() / area_mm.width() * 25.4, area.height() / area_mm.height() * 25.4);
  const PrintPlacement placement =
      PlacePrintImage(settings.printScale, settings.alignHor, settings.alignVer, image.size(), dpi, area, printer_dpi);
  if (placement.target.isEmpty() || placement.part.empty()) return;
  // A view into image, not a copy of its pixels.
  cv::Mat drawn = image(placement.part);
  if (settings.printScale == kPrintActualSize) {
    cv::Mat resized;
    // Brought to its final pixel size here, so the painter draws it one to one; the other modes
    // leave the scaling to the painter.
    cv::resize(drawn, resized, cv::Size(placement.target.width(), placement.target.height()), 0, 0, cv::INTER_AREA);
    drawn = resized;
  }
  // The QImage borrows drawn's pixels, so drawn has to outlive the drawing. The row step is passed
  // because the rows of a cropped view lie further apart than their own width.
  const QImage picture(drawn.data, drawn.cols, drawn.rows, static_cast<qsizetype>(drawn.step), QImage::Format_BGR888);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(placement.target, picture);
}

}  // namespace

// Pure arithmetic: where on the page the picture goes and which part of it is used. Sizes below 1
// give an empty placement, which print_page does not draw.
PrintPlacement PlacePrintImage(int printScale, int alignHor, int alignVer, cv::Size image, int imageDpi, QSize area,
                               QPointF printerDpi) {
  const int W = area.width();
  const int H = area.height();
  const int w = image.width;
  const int h = image.height;
  if (w < 1 || h < 1 || W < 1 || H < 1 || imageDpi < 1) return {};
  const cv::Rect whole(0, 0, w, h);
  int tw = 0;
  int th = 0;
  cv::Rect part = whole;
  switch (printScale) {
    case kPrintActualSize: {
      // Keeps the physical size: 1000 pixels at 300 dpi become 2000 on a 600 dpi printer.
      const float fw = static_cast<float>(printerDpi.x() / imageDpi * w);
      const float fh = static_cast<float>(printerDpi.y() / imageDpi * h);
      if (fw <= W && fh <= H) {
        tw = static_cast<int>(fw);
        th = static_cast<int>(fh);
      } else {
        tw = static_cast<int>(std::min(fw, static_cast<float>(W)));
        th = static_cast<int>(std::min(fh, static_cast<float>(H)));
        // Too large a picture is cut, not shrunk, keeping its top left part. If the 2000 pixels
        // above meet an area 1500 wide, 1500 * 300 / 600 = 750 image pixels are used. The
        // intersection keeps the part inside the image.
        part = cv::Rect(0, 0, static_cast<int>(tw * imageDpi / printerDpi.x()),
                        static_cast<int>(th * imageDpi / printerDpi.y())) &
               whole;
      }
      break;
    }
    case kPrintFit: {
      // The smaller ratio keeps the whole picture visible, and small pictures are enlarged: 1000 x
      // 500 on 4000 x 6000 gives 4000 x 2000.
      const float s = std::min(static_cast<float>(W) / w, static_cast<float>(H) / h);
      tw = static_cast<int>(w * s);
      th = static_cast<int>(h * s);
      break;
    }
    case kPrintStretch: return {QRect(0, 0, W, H), whole};
    default: return {};
  }
  return {QRect(aligned(W - tw, alignHor), aligned(H - th, alignVer), tw, th), part};
}

PrintOutcome PrintProcess(const PrintJobSettings& settings, const std::atomic<bool>& stop,
                          const PrintProgress& progress, std::vector<PageFailure>* skipped) {
  const int copies = settings.copies;
  if (copies < 1) return PrintOutcome::kNothing;
  // The files are looked at before a job starts: a job of none but skipped files would print a
  // blank page.
  const std::vector<std::u16string> listed = settings.files.empty() ? std::vector{settings.path} : settings.files;
  std::vector<std::u16string> printable;
  for (const std::u16string& name : listed) {
    if (IsJPGFile(std::filesystem::path(name))) {
      printable.push_back(name);
      continue;
    }
    g_logger.LogError("[%s--%d]File [%s] is not JPG File", "CDUIPrintingDialog::PrintProcess", __LINE__,
                      win::utf16_to_utf8(name).c_str());
    if (skipped != nullptr) skipped->push_back({name, JpegFileProblem(std::filesystem::path(name))});
  }
  if (printable.empty()) return PrintOutcome::kNoPrintables;
  const int pages = static_cast<int>(printable.size());
  for (int copy = 1; copy <= copies && !stop.load(); ++copy) {
    QPrinter printer(QPrinter::HighResolution);
    configure(printer, settings, copy);
    QPainter painter;
    // Each copy opens the printer anew, so this can happen after earlier copies were printed.
    if (!printer.isValid() || !painter.begin(&printer)) return PrintOutcome::kNotStarted;
    const QRectF area_mm = printer.pageRect(QPrinter::Millimeter);
    bool page_started = false;
    for (int page = 1; page <= pages && !stop.load(); ++page) {
      const std::filesystem::path file(printable[static_cast<std::size_t>(page - 1)]);
      try {
        // Reported before the page is drawn, so the number shown is that of the page in work.
        if (progress) progress(copy, copies, page, pages);
        wait_unless_stopped(settings.pageWaitMs, stop);
        // The painter begins with a page already open, so a new one is needed only between pages.
        // The flag, unlike a test of the page number, also holds when the first page threw before
        // getting here.
        if (page_started) printer.newPage();
        page_started = true;
        print_page(painter, area_mm, file, settings);
      } catch (const std::exception&) {
        // An exception costs only its own page; the loop goes on with the next.
        g_logger.LogError("[%s--%d]Catch unknow error last error code is %d", "CDUIPrintingDialog::PrintProcess",
                          __LINE__, errno);
      }
    }
    painter.end();
  }
  return PrintOutcome::kPrinted;
}
