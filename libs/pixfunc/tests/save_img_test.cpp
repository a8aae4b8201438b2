// Saving images: format by extension, the save dialog, nothing chosen, failed writes and long names.
#include "pixfunc_images.h"

#include <gtest/gtest.h>
#include <test_support/file_size_limit.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs SaveImg against a temporary folder and judges it by its return value, by what is on disk
// and by what the identify tool reads back. The fixture supplies a 9 x 5 colour picture, and tests
// either pass a path or install a dialog that answers with one. The installed dialog is state
// shared by the whole process, so it is cleared after each test; a leftover could still refer to a
// finished test's locals.
class SaveImgTest : public ::testing::Test {
 protected:
  void TearDown() override { SetSaveImgDialog(nullptr); }

  // The file names in the folder, to see that nothing else was left behind.
  std::vector<std::string> names() const { return test_support::folder_entries(folder); }

  // What an independent tool reads in the file.
  static std::string described(const fs::path& file) {
    // The format ends without a newline, so the output can be compared whole, as in "PNG 9 5"; if
    // the tool cannot run, the text is empty and the comparison fails.
    const std::string command = "identify -format '%m %w %h' '" + file.string() + "' 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
      pclose(pipe);
    }
    return output;
  }

  test_support::TemporaryFolder temporary;
  // Order matters: folder refers to temporary's path, and image is copied from picture, so each
  // source must be declared first.
  const fs::path& folder = temporary.path();
  const cv::Mat picture = random_picture(9, 5, CV_8UC3);
  const Ipl image = ipl_of(picture);
};

}  // namespace

TEST_F(SaveImgTest, WritesThePathGivenByTheFormatOfItsExtension) {
  for (const auto& [name, format] : {std::pair{"page.png", "PNG"}, std::pair{"page.bmp", "BMP3"},
                                     std::pair{"page.jpg", "JPEG"}, std::pair{"page.tif", "TIFF"}}) {
    std::string path = (folder / name).string();
    EXPECT_EQ(SaveImg(image.get(), 0, path.data()), 1) << name;
    EXPECT_EQ(described(path), std::string(format) + " 9 5") << name;
  }
  std::string png = (folder / "page.png").string();
  // PNG is lossless, so the pixels must match exactly; JPEG could not be held to that.
  EXPECT_TRUE(same_pixels(cv::imread(png), picture));
  EXPECT_EQ(names().size(), 4u) << "no temporary file is left behind";
}

TEST_F(SaveImgTest, AsksTheInstalledDialogWithTheFilter) {
  std::string filter_seen;
  const fs::path chosen = folder / "chosen.png";
  SetSaveImgDialog([&](const std::string& filter) {
    filter_seen = filter;
    return chosen.string();
  });
  EXPECT_EQ(SaveImg(image.get(), 1, nullptr), 1);
  EXPECT_EQ(filter_seen,
            "BMP(*.bmp)|*.bmp|JPEG(*.jpg)|*.jpg|PNG(*.png)|*.png|GIF(*.gif)|*.gif|(*.tif)|*.tif|(*.*)|*.*||");
  EXPECT_EQ(described(chosen), "PNG 9 5");
}

TEST_F(SaveImgTest, NothingToSaveOrNoFileChosenWritesNothing) {
  bool asked = false;
  SetSaveImgDialog([&](const std::string&) {
    asked = true;
    return std::string();  // cancelled
  });
  const Ipl header{cvCreateImageHeader(cvSize(4, 2), IPL_DEPTH_8U, 3)};
  // Missing pixels count as nothing to save: SaveImg returns 1 before it asks the dialog.
  EXPECT_EQ(SaveImg(header.get(), 1, nullptr), 1);
  EXPECT_FALSE(asked) << "no dialog without pixels";
  EXPECT_EQ(SaveImg(nullptr, 0, nullptr), 1);

  EXPECT_EQ(SaveImg(image.get(), 1, nullptr), 1);
  EXPECT_TRUE(asked);
  std::string empty;
  EXPECT_EQ(SaveImg(image.get(), 0, empty.data()), 1);
  EXPECT_EQ(SaveImg(image.get(), 0, nullptr), 1);

  SetSaveImgDialog(nullptr);
  EXPECT_EQ(SaveImg(image.get(), 1, nullptr), 1) << "without a dialog no file is chosen";
  EXPECT_TRUE(names().empty());
}

TEST_F(SaveImgTest, FailedWriteKeepsTheFileThatWasThere) {
  const fs::path existing = folder / "notes.xyz";
  std::ofstream(existing) << "keep me";
  std::string path = existing.string();
  // No picture kind matches .xyz, so SaveImg returns 0 before it writes anything.
  EXPECT_EQ(SaveImg(image.get(), 0, path.data()), 0);
  std::ifstream in(existing);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  EXPECT_EQ(names(), std::vector<std::string>{"notes.xyz"});

  std::string missing_folder = (folder / "no-such-folder" / "page.png").string();
  EXPECT_EQ(SaveImg(image.get(), 0, missing_folder.data()), 0);

  // A disk that fills while the picture is written.
  for (const char* name : {"page.bmp", "page.tif"}) {
    const fs::path page = folder / name;
    test_support::write_file(page, "the page that was there");
    std::string page_path = page.string();
    {
      // The inner block ends the limit's lifetime before the file is read back and before the next
      // round writes its starting content.
      test_support::FileSizeLimit limit(32);
      EXPECT_EQ(SaveImg(image.get(), 0, page_path.data()), 0) << name;
    }
    EXPECT_EQ(test_support::read_file(page), "the page that was there") << name;
    std::filesystem::remove(page);
    EXPECT_EQ(names(), std::vector<std::string>{"notes.xyz"}) << name;
  }
}

TEST_F(SaveImgTest, TheLongestValidNameIsWritten) {
  // The name has 246 + 4 = 250 characters, near the usual Linux limit of 255 bytes, so a temporary
  // name made by adding to it has little room.
  std::string path = (folder / (std::string(246, 'p') + ".png")).string();
  EXPECT_EQ(SaveImg(image.get(), 0, path.data()), 1);
  EXPECT_EQ(described(path), "PNG 9 5");
}
