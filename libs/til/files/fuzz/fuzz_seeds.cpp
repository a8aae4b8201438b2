// Writes the fuzz targets' seed corpus with the library's own writers: the
// same kinds of files the tests make and read, and the hostile files the tests
// attack the loaders with (huge headers, short bodies, looping page trees, palettes).
#include <test_support/crafted_files.h>
#include <til/til.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Makes a deterministic test picture whose rows are padded to four bytes. A row of 23 pixels takes
// 72 bytes at 24 bits (552 bits, rounded up to 18 words) and 4 bytes at 1 bit.
std::vector<unsigned char> pixels(int width, int height, int bits) {
  const size_t stride = static_cast<size_t>((width * bits + 31) / 32 * 4);
  std::vector<unsigned char> image(stride * static_cast<size_t>(height));
  // The value changes along the row and from row to row and wraps at 256. Padding bytes are filled
  // as well.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 7 + i / stride * 13);
  return image;
}

// Widens byte by byte, which gives the right path for ASCII names; the root directory must
// therefore be ASCII too.
std::u16string wide(const std::filesystem::path& path) {
  const std::string narrow = path.string();
  return std::u16string(narrow.begin(), narrow.end());
}

void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened gives an empty vector, not an error.
std::vector<uint8_t> read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parent is a PDF object number, so a caller can point a page at a node that does not list it.
std::string page(int parent) {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 100 100] >>";
}

// Must run after the library's writers: it builds three JPEG seeds from jpeg/rgb.jpg, and the
// target directories have to exist.
void write_hostile_seeds(const std::filesystem::path& root) {
  using namespace test_support;
  write(root / "image_stream/bomb.bmp", bmp_file(65500, 65500, 24, {}, {}));
  // Unlike the seed above, this one has a body, but 768 bytes are far fewer than 20000 rows need.
  write(root / "image_stream/short.bmp", bmp_file(20000, 20000, 24, {}, std::vector<uint8_t>(768, 0x80)));
  write(root / "image_stream/bomb.png", png_header(65500, 65500));
  // Two entries with unequal components make this a colour palette, so the loader has to expand
  // the indices to 24 bits.
  write(root / "image_stream/colours.bmp", bmp_file(4, 2, 8, {0x00FF00, 0xFF8000}, {0, 1, 0, 1, 1, 0, 1, 0}));
  // White comes first in the palette, so the loader has to invert the bits. Each row uses the top
  // four bits of its first byte (0x50 is 0101, 0xA0 is 1010), and three bytes pad it to four.
  write(root / "image_stream/white-black.bmp", bmp_file(4, 2, 1, {0xFFFFFF, 0}, {0x50, 0, 0, 0, 0xA0, 0, 0, 0}));
  std::vector<uint8_t> jpeg = read(root / "jpeg/rgb.jpg");
  // A phone picture's own data after the end marker, and a file cut short.
  std::vector<uint8_t> trailer = jpeg;
  trailer.insert(trailer.end(), 300, 0xA5);
  write(root / "image_stream/trailer.jpg", trailer);
  // Keeps the first two fifths of the file, so the picture's data ends early.
  write(root / "image_stream/cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 5));
  // The size is patched into jpeg itself, so this comes after the copies above have been taken
  // from it. The seed is left out if the size can't be set.
  if (set_jpeg_size(jpeg, 65500, 65500)) write(root / "jpeg/bomb.jpg", jpeg);
  write(root / "tiff/bomb.tif", tiff_header(60000, 60000));
  write(root / "tiff/short.tif", tiff_header(10000, 10000));
  // The references count on the strings becoming objects 1, 2, 3 and so on in the order given: the
  // catalog is 1 and its page tree 2.
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  write(root / "pdf/own-parent.pdf",
        pdf_file({catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 2 0 R >>", page(2)}));
  write(root / "pdf/own-kid.pdf", pdf_file({catalog, "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>", page(2)}));
  // The page names object 4 as its parent, and objects 4 and 5 name each other, so a climb to the
  // root never ends unless the reader bounds it.
  write(root / "pdf/parents-loop.pdf", pdf_file({catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page(4),
                                                 "<< /Type /Pages /Kids [] /Count 0 /Parent 5 0 R >>",
                                                 "<< /Type /Pages /Kids [] /Count 0 /Parent 4 0 R >>"}));
  write(root / "pdf/huge-page.pdf", pdf_file({catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 4800 4800] >>"}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path root = argv[1];
  // The directories come first because an ofstream does not create them, and write() reports no
  // failure.
  for (const char* target : {"jpeg", "image_stream", "tiff", "pdf", "any_document"})
    std::filesystem::create_directories(root / target);
  const TIL_HANDLE handle = TIL_Create();
  TIL_Startup(handle);
  // One buffer per depth serves both channel orders: the seeds need valid sizes, not particular
  // colours.
  const auto rgb = pixels(23, 17, 24);
  const auto rgba = pixels(23, 17, 32);
  const auto gray = pixels(23, 17, 8);
  const auto bw = pixels(23, 17, 1);
  int failures = 0;
  // Counts failures without stopping, so the remaining seeds are still written and the exit code
  // tells of the failure at the end.
  auto check = [&failures](int code) { failures += code != 0; };

  check(TIL_DIB_To_JPEG_EX(handle, TIL_DIB_RGB, 23, 17, rgb.data(), wide(root / "jpeg/rgb.jpg").c_str(), 80, 300, 300));
  check(TIL_DIB_To_JPEG_EX(handle, TIL_DIB_GRAY, 23, 17, gray.data(), wide(root / "jpeg/gray.jpg").c_str(), 60, 0, 0));
  check(TIL_DIB_To_BMP(handle, TIL_DIB_BGR, 23, 17, rgb.data(), wide(root / "image_stream/bgr.bmp").c_str(), 96, 96));
  check(TIL_DIB_To_BMP(handle, TIL_DIB_BW, 23, 17, bw.data(), wide(root / "image_stream/bw.bmp").c_str(), 96, 96));
  check(
      TIL_DIB_To_PNG(handle, TIL_DIB_GRAY, 23, 17, gray.data(), wide(root / "image_stream/gray.png").c_str(), 72, 72));
  check(
      TIL_DIB_To_PNG(handle, TIL_DIB_RGBA, 23, 17, rgba.data(), wide(root / "image_stream/rgba.png").c_str(), 72, 72));
  // The order matters: this call starts the file and the next two append to it, giving three pages
  // that differ in depth and compression.
  check(TIL_DIB_To_TIFF(handle, TIL_DIB_BGR, 23, 17, rgb.data(), false, wide(root / "tiff/pages.tif").c_str(), 1, 96,
                        96, 80));
  check(TIL_DIB_To_TIFF(handle, TIL_DIB_GRAY, 23, 17, gray.data(), true, wide(root / "tiff/pages.tif").c_str(), 5, 96,
                        96, 80));
  check(TIL_DIB_To_TIFF(handle, TIL_DIB_BW, 23, 17, bw.data(), true, wide(root / "tiff/pages.tif").c_str(), 4, 96, 96,
                        80));
  check(TIL_DIB_To_TIFF(handle, TIL_DIB_RGB, 23, 17, rgb.data(), false, wide(root / "tiff/jpeg.tif").c_str(), 7, 96, 96,
                        80));
  check(TIL_DIB_To_PDF(handle, TIL_DIB_RGB, 23, 17, rgb.data(), 72, 72, 70, wide(root / "pdf/two.pdf").c_str()));
  check(TIL_DIB_To_PDF(handle, TIL_DIB_BW, 23, 17, bw.data(), 72, 72, 70, wide(root / "pdf/two.pdf").c_str()));
  check(TIL_DIB_To_PDFA(handle, TIL_DIB_GRAY, 23, 17, gray.data(), 72, 72, 70, 2, wide(root / "pdf/a.pdf").c_str()));
  // Comes before the copying below, so that the hostile files reach any_document as well.
  write_hostile_seeds(root);
  // The any_document loader takes all these kinds of file, so its corpus is the other four
  // together. Overwriting lets the program run again on the same root.
  for (const char* target : {"jpeg", "image_stream", "tiff", "pdf"})
    for (const auto& entry : std::filesystem::directory_iterator(root / target))
      std::filesystem::copy_file(entry.path(), root / "any_document" / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
  TIL_Cleanup(handle);
  TIL_Delete(handle);
  return failures == 0 ? 0 : 1;
}
