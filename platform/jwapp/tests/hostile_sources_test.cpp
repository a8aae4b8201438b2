// Sources made to hurt the page library's reader: headers declaring huge pictures, bodies
// cut short, special files and formats it does not read. Each call runs in a child under
// a memory and time limit and must give the read error without writing anything.
#include <jwapp/jwapp.h>

#include "test_support.h"

#include <test_support/bounded_run.h>
#include <test_support/crafted_files.h>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <sys/stat.h>

#include <chrono>
#include <fstream>

using namespace jwapp_test;

namespace {

void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(HostileSources, AreRefusedWithTheReadErrorInBoundedMemoryAndTime) {
  TempFolder folder;
  std::vector<uchar> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", cv::Mat(64, 64, CV_8UC3, cv::Scalar(200, 200, 200)), jpeg));
  ASSERT_TRUE(test_support::set_jpeg_size(jpeg, 65500, 65500));
  write_bytes(folder.file("bomb.jpg"), jpeg);
  write_bytes(folder.file("bomb.png"), test_support::png_header(65500, 65500));
  write_bytes(folder.file("bomb.tif"), test_support::tiff_header(60000, 60000));
  // 822 bytes of a picture declared 20000 x 20000.
  write_bytes(folder.file("short.bmp"), test_support::bmp_file(20000, 20000, 24, {}, std::vector<uint8_t>(768, 0x80)));
  const std::string portable_pixmap = "P6 64 64 255\n" + std::string(64 * 64 * 3, '\x80');
  write_bytes(folder.file("page.ppm"), std::vector<uint8_t>(portable_pixmap.begin(), portable_pixmap.end()));
  ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(folder.file("folder"));

  const IMG_PROCESS_PARAM param = param_with(0);
  const std::u16string target = wide(folder.file("out.jpg"));
  for (const char* name : {"bomb.jpg", "bomb.png", "bomb.tif", "short.bmp", "page.ppm", "fifo", "folder"}) {
    SCOPED_TRACE(name);
    const std::u16string source = wide(folder.file(name));
    const test_support::BoundedRun run = test_support::run_bounded(
        [&] { return JW_ColorConvert(source.c_str(), target.c_str(), &param); }, 768, std::chrono::seconds(20));
    EXPECT_EQ(run.end, test_support::BoundedRun::End::exited) << "peak " << run.peak_mb << " MiB";
    EXPECT_EQ(run.code, JW_ERR_READ);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.file("out.jpg")));
}

}  // namespace
