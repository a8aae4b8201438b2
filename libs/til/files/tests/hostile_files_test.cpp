// Files made to hurt the loaders: headers declaring huge pictures, bodies cut short, page
// trees that loop, special files in place of documents, and palettes that must not come
// out as their indices. Every case runs in a child under a memory and time limit.
#include "file_test_support.h"

#include <test_support/bounded_run.h>
#include <test_support/crafted_files.h>

#include <til/til_files.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

using namespace files_test;
using test_support::bmp_file;
using test_support::BoundedRun;
using test_support::pdf_file;
using test_support::png_header;
using test_support::set_jpeg_size;
using test_support::tiff_header;

namespace {

constexpr long kMemoryLimitMb = 768;
constexpr std::chrono::seconds kTimeLimit{20};

std::string page_object(int parent, const std::string& box) {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [" + box + "] >>";
}

class HostileFiles : public FilesTest {
 protected:
  // Runs a loader call in a child; the call's code, or a failure when it crashed, ran
  // past the memory limit or did not return in time.
  template <class Call>
  int bounded(Call&& call) {
    const BoundedRun run = test_support::run_bounded(call, kMemoryLimitMb, kTimeLimit);
    EXPECT_EQ(run.end, BoundedRun::End::exited) << "peak " << run.peak_mb << " MiB";
    return run.code;
  }

  int load_image(const std::string& name) {
    return bounded([&] {
      int file_type = 0, fmt = 0, width = 0, height = 0;
      unsigned char* pixels = nullptr;
      const int code = TIL_IMAGE_To_DIB(handle_, wide(name).c_str(), &file_type, &fmt, &width, &height, &pixels);
      TUL_Free(pixels);
      return code;
    });
  }

  int load_document(const std::string& name, int dpi = 96) {
    return bounded([&] {
      int fmt = 0, width = 0, height = 0;
      unsigned char* pixels = nullptr;
      const int code = TIL_IMAGE_To_DIB_EX(handle_, wide(name).c_str(), 1, dpi, &fmt, &width, &height, &pixels);
      TUL_Free(pixels);
      return code;
    });
  }

  int load_stream(const std::vector<uint8_t>& bytes) {
    return bounded([&] {
      int file_type = 0, fmt = 0, width = 0, height = 0, dpi[2] = {};
      unsigned char* pixels = nullptr;
      const int code = TIL_STREAM_To_DIB(handle_, bytes.data(), static_cast<int>(bytes.size()), &file_type, &fmt,
                                         &width, &height, dpi, &pixels);
      TUL_Free(pixels);
      return code;
    });
  }

  int decode_jpeg(const std::vector<uint8_t>& bytes) {
    return bounded([&] {
      int width = 0, height = 0;
      unsigned char* pixels = nullptr;
      const int code =
          TIL_JPEG_To_DIB(handle_, bytes.data(), static_cast<int>(bytes.size()), TIL_DIB_BGR, &width, &height, &pixels);
      TUL_Free(pixels);
      return code;
    });
  }

  int read_tiff(const std::string& name) {
    return bounded([&] {
      int fmt = 0, width = 0, height = 0;
      unsigned char* pixels = nullptr;
      const int code = TIL_TIFF_To_DIB(handle_, wide(name).c_str(), 1, &fmt, &width, &height, &pixels);
      TUL_Free(pixels);
      return code;
    });
  }

  int count_pdf_pages(const std::string& name) {
    return bounded([&] {
      int count = 0;
      return TIL_PDF_PAGE_COUNT(handle_, wide(name).c_str(), &count);
    });
  }

  int render_pdf(const std::string& name, int dpi) {
    return bounded([&] {
      int width = 0, height = 0;
      unsigned char* pixels = nullptr;
      const int code = TIL_PDF_To_DIB(handle_, wide(name).c_str(), 1, TIL_DIB_RGB, dpi, &width, &height, &pixels);
      TUL_Free(pixels);
      return code;
    });
  }

  int append_pdf_page(const std::string& name) {
    const std::vector<uint8_t> pixels = gradient(8, 8, 24);
    return bounded(
        [&] { return TIL_DIB_To_PDF(handle_, TIL_DIB_BGR, 8, 8, pixels.data(), 96, 96, 80, wide(name).c_str()); });
  }

  std::vector<uint8_t> small_jpeg() {
    const std::vector<uint8_t> pixels = gradient(8, 8, 24);
    unsigned char* jpeg = nullptr;
    int length = 0;
    EXPECT_EQ(TIL_DIB_To_JPEG(handle_, TIL_DIB_BGR, 8, 8, pixels.data(), 80, 96, 96, &jpeg, &length), 0);
    const Block owned(jpeg);
    return std::vector<uint8_t>(jpeg, jpeg + length);
  }
};

TEST_F(HostileFiles, HeadersDeclaringHugePicturesAreRefusedBeforeAnythingIsAllocated) {
  const std::vector<uint8_t> bmp = bmp_file(65500, 65500, 24, {}, {});
  write_file(path("bomb.bmp"), bmp);
  EXPECT_EQ(load_image("bomb.bmp"), TIL_ERROR_LOAD_IMAGE_FILE);
  EXPECT_EQ(load_document("bomb.bmp"), TIL_ERROR_LOAD_IMAGE_FILE);
  EXPECT_EQ(load_stream(bmp), TIL_ERROR_MEMORY_STREAM);

  const std::vector<uint8_t> png = png_header(65500, 65500);
  write_file(path("bomb.png"), png);
  EXPECT_EQ(load_image("bomb.png"), TIL_ERROR_LOAD_IMAGE_FILE);
  EXPECT_EQ(load_stream(png), TIL_ERROR_MEMORY_STREAM);

  std::vector<uint8_t> jpeg = small_jpeg();
  ASSERT_TRUE(set_jpeg_size(jpeg, 65500, 65500));
  write_file(path("bomb.jpg"), jpeg);
  EXPECT_EQ(decode_jpeg(jpeg), TIL_ERROR_OUT_OF_MEMORY);
  EXPECT_EQ(load_image("bomb.jpg"), TIL_ERROR_LOAD_IMAGE_FILE);

  write_file(path("bomb.tif"), tiff_header(60000, 60000));
  EXPECT_EQ(read_tiff("bomb.tif"), TIL_ERROR_TIFF_OPERATION);
  EXPECT_EQ(load_document("bomb.tif"), TIL_ERROR_TIFF_OPERATION);

  // 4800 points at 300 dpi: 20000 x 20000 pixels.
  write_file(path("huge-page.pdf"),
             pdf_file({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       page_object(2, "0 0 4800 4800")}));
  EXPECT_EQ(render_pdf("huge-page.pdf", 300), TIL_ERROR_PDF_NEW_PIXMAP);
  EXPECT_EQ(load_document("huge-page.pdf", 300), TIL_ERROR_PDF_NEW_PIXMAP);
}

TEST_F(HostileFiles, BodiesShorterThanTheirHeadersPromiseAreReadErrors) {
  // 822 bytes of a picture declared 20000 x 20000.
  const std::vector<uint8_t> bmp = bmp_file(20000, 20000, 24, {}, std::vector<uint8_t>(768, 0x80));
  write_file(path("short.bmp"), bmp);
  EXPECT_EQ(load_image("short.bmp"), TIL_ERROR_LOAD_IMAGE_FILE);
  EXPECT_EQ(load_stream(bmp), TIL_ERROR_MEMORY_STREAM);

  // A JPEG cut in half: its scan ends early.
  const std::vector<uint8_t> pixels = noise(64, 64, 24);
  ASSERT_EQ(TIL_DIB_To_JPEG_EX(handle_, TIL_DIB_BGR, 64, 64, pixels.data(), wide("whole.jpg").c_str(), 90, 96, 96), 0);
  std::vector<uint8_t> jpeg = read_file(path("whole.jpg"));
  jpeg.resize(jpeg.size() / 2);
  write_file(path("half.jpg"), jpeg);
  EXPECT_EQ(load_image("half.jpg"), TIL_ERROR_LOAD_IMAGE_FILE);
  EXPECT_EQ(load_document("half.jpg"), TIL_ERROR_LOAD_IMAGE_FILE);
  EXPECT_EQ(load_stream(jpeg), TIL_ERROR_MEMORY_STREAM);
  EXPECT_EQ(decode_jpeg(jpeg), TIL_ERROR_JPEG_DECODE);

  // Within the pixel ceiling, but the strip it declares is not in the file.
  write_file(path("short.tif"), tiff_header(10000, 10000));
  EXPECT_EQ(read_tiff("short.tif"), TIL_ERROR_TIFF_OPERATION);

  // A whole file whose last row comes without padding still loads.
  std::vector<uint8_t> rows(static_cast<size_t>(stride(3, 24)) * 2 - 3, 0x40);
  write_file(path("unpadded.bmp"), bmp_file(3, 2, 24, {}, rows));
  EXPECT_EQ(load_image("unpadded.bmp"), 0);
}

TEST_F(HostileFiles, PageTreesThatLoopOrNeverEndAreRefused) {
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  struct Case {
    const char* name;
    std::vector<std::string> objects;
  };
  std::vector<std::string> deep = {catalog};
  for (int level = 2; level < 100; ++level)
    deep.push_back("<< /Type /Pages /Kids [" + std::to_string(level + 1) + " 0 R] /Count 1" +
                   (level > 2 ? " /Parent " + std::to_string(level - 1) + " 0 R" : "") + " >>");
  deep.push_back(page_object(99, "0 0 100 100"));
  const std::vector<Case> cases = {
      {"own-parent.pdf",
       {catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 2 0 R >>", page_object(2, "0 0 100 100")}},
      {"own-kid.pdf", {catalog, "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>", page_object(2, "0 0 100 100")}},
      {"parents-loop.pdf",
       {catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page_object(4, "0 0 100 100"),
        "<< /Type /Pages /Kids [] /Count 0 /Parent 5 0 R >>", "<< /Type /Pages /Kids [] /Count 0 /Parent 4 0 R >>"}},
      {"deep.pdf", deep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = pdf_file(c.objects);
    write_file(path(c.name), bytes);
    EXPECT_EQ(count_pdf_pages(c.name), TIL_ERROR_PDF_OPEN);
    EXPECT_EQ(render_pdf(c.name, 96), TIL_ERROR_PDF_OPEN);
    EXPECT_EQ(load_document(c.name), TIL_ERROR_PDF_OPEN);
    EXPECT_EQ(append_pdf_page(c.name), TIL_ERROR_PDF_OPEN);
    EXPECT_EQ(read_file(path(c.name)), bytes);
  }
  // Once known to return, once in this process too, where the leak checker sees what a
  // refused document leaves behind.
  if (!HasFailure()) {
    int count = 0;
    EXPECT_EQ(TIL_PDF_PAGE_COUNT(handle_, wide("own-parent.pdf").c_str(), &count), TIL_ERROR_PDF_OPEN);
  }
  // The same shape without the loop is an ordinary document.
  write_file(path("sound.pdf"),
             pdf_file({catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page_object(2, "0 0 100 100")}));
  EXPECT_EQ(append_pdf_page("sound.pdf"), 0);
  int count = 0;
  EXPECT_EQ(TIL_PDF_PAGE_COUNT(handle_, wide("sound.pdf").c_str(), &count), 0);
  EXPECT_EQ(count, 2);
}

// The pages' /Parent names an object the file lacks: the number the appended page's
// objects come to take, so that the new page would lead back to it.
TEST_F(HostileFiles, PageTreesWithAParentOutsideTheFileAreReadButNotAppendedTo) {
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  const std::vector<std::vector<std::string>> documents = {
      {catalog, "<< /Type /Pages /Kids [] /Count 0 /Parent 7 0 R >>"},
      {catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 7 0 R >>", page_object(2, "0 0 100 100")},
  };
  for (const std::vector<std::string>& objects : documents) {
    SCOPED_TRACE(objects.size());
    const std::vector<uint8_t> bytes = pdf_file(objects);
    write_file(path("dangling.pdf"), bytes);
    EXPECT_EQ(count_pdf_pages("dangling.pdf"), 0);
    EXPECT_EQ(append_pdf_page("dangling.pdf"), TIL_ERROR_PDF_OPEN);
    EXPECT_EQ(read_file(path("dangling.pdf")), bytes);
  }
}

// The table lists the tree's one kid where no object is: reading it makes MuPDF rebuild the
// table from the objects in the file, whose later tree leads back to itself, and that tree,
// not the one checked before, is the one a new page would go into.
TEST_F(HostileFiles, PageTreesThatARepairReplacesAreNotAppendedTo) {
  std::string file = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (const char* object : {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}) {
    offsets.push_back(file.size());
    file += std::to_string(offsets.size()) + " 0 obj\n" + object + "\nendobj\n";
  }
  const size_t table = file.size();
  char entries[128];
  std::snprintf(entries, sizeof entries, "%010zu 00000 n \n%010zu 00000 n \n%010d 00000 n \n", offsets[0], offsets[1],
                1);
  file += std::string("xref\n0 4\n0000000000 65535 f \n") + entries +
          "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
  file += "2 0 obj\n<< /Type /Pages /Kids [4 0 R] /Count 1 /Parent 2 0 R >>\nendobj\n";
  file += "4 0 obj\n" + page_object(2, "0 0 100 100") + "\nendobj\n";
  const std::vector<uint8_t> bytes(file.begin(), file.end());
  write_file(path("repaired.pdf"), bytes);
  EXPECT_EQ(append_pdf_page("repaired.pdf"), TIL_ERROR_PDF_OPEN);
  EXPECT_EQ(read_file(path("repaired.pdf")), bytes);
}

TEST_F(HostileFiles, SpecialFilesGiveTheFileErrorWithoutBlocking) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
  for (const char* name : {"fifo", "folder"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(load_image(name), TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
    EXPECT_EQ(load_document(name), TIL_ERROR_PDF_OPEN);
    EXPECT_EQ(count_pdf_pages(name), TIL_ERROR_PDF_OPEN);
    EXPECT_EQ(read_tiff(name), TIL_ERROR_LOAD_TIFF);
    EXPECT_EQ(bounded([&] {
                int file_type = 0, fmt = 0, width = 0, height = 0, dpi[2] = {};
                return TIL_IMAGE_EXIF(handle_, wide(name).c_str(), &file_type, &fmt, &width, &height, dpi);
              }),
              TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
    EXPECT_EQ(bounded([&] { return TIL_IMAGE_To_PDF(handle_, wide(name).c_str(), 80, wide("out.pdf").c_str()); }),
              TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
  }
  EXPECT_FALSE(exists(path("out.pdf")));
}

TEST_F(HostileFiles, PalettesLoadAsTheirLevelsOrColoursNotTheirIndices) {
  // Two rows of four pixels, indices 0, 1, 0, 1 then 1, 0, 1, 0 (rows stored bottom-up).
  const std::vector<uint8_t> one_bit = {0x50, 0, 0, 0, 0xA0, 0, 0, 0};
  const std::vector<uint8_t> eight_bit = {0, 1, 0, 1, 1, 0, 1, 0};
  struct Case {
    const char* name;
    int bits;
    std::vector<uint32_t> palette;
    int fmt;
    std::vector<uint8_t> top_row;  // the first loaded row's bytes, as far as they matter
  };
  std::vector<uint32_t> reversed_ramp;
  for (uint32_t level = 256; level-- > 0;) reversed_ramp.push_back(level * 0x010101);
  const std::vector<Case> cases = {
      {"black-white.bmp", 1, {0x000000, 0xFFFFFF}, TIL_DIB_BW, {0xA0}},
      {"white-black.bmp", 1, {0xFFFFFF, 0x000000}, TIL_DIB_BW, {0x5F}},
      {"two-grays.bmp", 1, {0x323232, 0xC8C8C8}, TIL_DIB_GRAY, {200, 50, 200, 50}},
      {"two-colours.bmp", 1, {0xFF0000, 0x0000FF}, TIL_DIB_BGR, {255, 0, 0, 0, 0, 255, 255, 0, 0}},
      {"reversed-ramp.bmp", 8, reversed_ramp, TIL_DIB_GRAY, {254, 255, 254, 255}},
      {"colours.bmp", 8, {0x00FF00, 0xFF8000}, TIL_DIB_BGR, {0, 128, 255, 0, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path(c.name), bmp_file(4, 2, c.bits, c.palette, c.bits == 1 ? one_bit : eight_bit));
    int file_type = 0, fmt = 0, width = 0, height = 0;
    unsigned char* pixels = nullptr;
    ASSERT_EQ(TIL_IMAGE_To_DIB(handle_, wide(c.name).c_str(), &file_type, &fmt, &width, &height, &pixels), 0);
    const Block owned(pixels);
    ASSERT_EQ(fmt, c.fmt);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + c.top_row.size()), c.top_row);
    // The header-only call reports the format the load gives.
    int dpi[2] = {};
    ASSERT_EQ(TIL_IMAGE_EXIF(handle_, wide(c.name).c_str(), &file_type, &fmt, &width, &height, dpi), 0);
    EXPECT_EQ(fmt, c.fmt);
  }
  // A colour-mapped PNG comes out in its colours, red first in the any-document loader.
  ASSERT_EQ(run("convert -size 4x1 xc:red PNG8:'" + path("red.png") + "'").status, 0);
  int fmt = 0, width = 0, height = 0;
  unsigned char* pixels = nullptr;
  ASSERT_EQ(TIL_IMAGE_To_DIB_EX(handle_, wide("red.png").c_str(), 1, 96, &fmt, &width, &height, &pixels), 0);
  const Block owned(pixels);
  ASSERT_EQ(fmt, TIL_DIB_RGB);
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 3), (std::vector<uint8_t>{255, 0, 0}));
}

}  // namespace
