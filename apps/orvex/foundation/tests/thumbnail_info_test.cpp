// Thumbnails, size texts and file information of pictures and videos.
#include <unistd.h>

#include <QImage>
#include <fstream>

#include "image_files.h"
#include "image_fixture.h"

namespace {

using ImageInfo = ImageFolderTest;

// Checks the resizing way: landscape pictures get the fixed width, others the fixed height, and
// the other side is cut to a whole number. 4000x3000 gives 75 / 1.333 = 56.25, so 56; 3000x4000
// gives 105 * 0.75 = 78.75, so 78. A square counts as not landscape, and 60x80 already fits and
// keeps its size.
TEST_F(ImageInfo, ResizedThumbnailsFitTheirBox) {
  struct Case {
    int width, height;
    SIZE expected;
  };
  const Case cases[] = {
      {4000, 3000, {75, 56}},
      {3000, 4000, {78, 105}},
      {1000, 1000, {105, 105}},
      {60, 80, {60, 80}},
  };
  for (const auto& c : cases) {
    // PNG pages have no reduced decode: they take the resizing way.
    const auto source = write_picture("page.png", gradient(c.width, c.height));
    const auto target = file("thumb.png");
    const SIZE size = CreateThumbnailFile(source, target);
    EXPECT_EQ(size.cx, c.expected.cx) << c.width << "x" << c.height;
    EXPECT_EQ(size.cy, c.expected.cy) << c.width << "x" << c.height;
    // Reads the size back from the written file, so a right return value with a wrong file still
    // fails.
    EXPECT_EQ(run("identify -format %wx%h '" + target.string() + "'"),
              std::to_string(c.expected.cx) + "x" + std::to_string(c.expected.cy));
  }
}

// The 1/8 decode of 4000x3000 is 500x375. Fitting that into the default box scales by 0.22, and
// 82.5 is cut to 82; the 40x40 box scales by 0.08 and gives 40x30.
TEST_F(ImageInfo, JpegThumbnailsAreReducedDecodesSavedAsJpeg) {
  const auto source = write_picture("page.jpg", gradient(4000, 3000));
  QImage bitmap;
  ASSERT_EQ(GetShellThumbnail(source, &bitmap), S_OK);
  EXPECT_EQ(bitmap.size(), QSize(110, 82));
  const SIZE asked{40, 40};
  ASSERT_EQ(GetShellThumbnail(source, &bitmap, &asked), S_OK);
  EXPECT_EQ(bitmap.size(), QSize(40, 30));

  const auto target = file("thumb.png");  // JPEG whatever the name says
  const SIZE size = CreateThumbnailFile(source, target);
  EXPECT_EQ(size.cx, 110);
  EXPECT_EQ(size.cy, 82);
  EXPECT_EQ(run("identify -format %m:%wx%h '" + target.string() + "'"), "JPEG:110x82");
}

// The two writers report failure differently: CreateThumbnailFile returns kFailedThumbnailSize on
// both sides, SaveBitmapToFile returns zero. The file has a JPEG name but no JPEG content, so
// neither the reduced decode nor the resizing way can read it.
TEST_F(ImageInfo, FailedThumbnailsReportTheirSize) {
  const auto text = file("notes.jpg");
  write_bytes(text, {'n', 'o', 't', 'e'});
  QImage bitmap;
  EXPECT_LT(GetShellThumbnail(text, &bitmap), 0);
  EXPECT_TRUE(bitmap.isNull());
  const SIZE failed = CreateThumbnailFile(text, file("thumb.jpg"));
  EXPECT_EQ(failed.cx, kFailedThumbnailSize);
  EXPECT_EQ(failed.cy, kFailedThumbnailSize);

  EXPECT_EQ(SaveBitmapToFile(nullptr, file("a.jpg")).cx, 0);
  QImage empty;
  EXPECT_EQ(SaveBitmapToFile(&empty, file("a.jpg")).cx, 0);
  QImage picture(20, 10, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // The target's parent folder does not exist, so the write fails after the picture itself was
  // accepted.
  const SIZE refused = SaveBitmapToFile(&picture, folder_ / "missing-folder" / "a.jpg");
  EXPECT_EQ(refused.cx, 0);
  EXPECT_FALSE(picture.isNull()) << "the caller keeps a bitmap that was not saved";
  const SIZE saved = SaveBitmapToFile(&picture, file("red.jpg"));
  EXPECT_EQ(saved.cx, 20);
  EXPECT_EQ(saved.cy, 10);
  // A successful save clears the caller's picture; the failed one above must not.
  EXPECT_TRUE(picture.isNull());
}

// Kilobytes are whole and rounded down: 1000 bytes show 0 KB, and 1048575, one byte short of a
// megabyte, still shows 1023 KB. From 1048576 on the text has two decimals.
TEST_F(ImageInfo, SizeTextsByMagnitude) {
  struct Case {
    std::uintmax_t bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {1000, u"0 KB"},
      {1048575, u"1023 KB"},
      {1048576, u"1.00 MB"},
      {1073741824, u"1.00 GB"},
  };
  for (const auto& c : cases) {
    // The same file serves each case: opening it for writing empties it, and the inner block
    // closes it before resize_file sets the new length.
    const auto path = file("sparse.bin");
    { std::ofstream create(path); }
    std::filesystem::resize_file(path, c.bytes);  // sparse: no real gigabyte is written
    IMAGE_FILE_INFO info;
    // The return value tells whether picture facts were read; for this extension it is 0 although
    // the size and time texts are filled.
    EXPECT_EQ(GetImageInfo(&info, path, 0), 0);
    EXPECT_EQ(info.sizeText, c.text) << c.bytes;
    EXPECT_EQ(info.created.size(), 19u);
    EXPECT_EQ(info.modified.size(), 19u);
  }
}

// Covers how the extension and the last argument decide what GetImageInfo fills. The upper-case
// JPG shows that the case of the extension does not matter.
TEST_F(ImageInfo, PictureSizeAndResolutionByExtension) {
  auto jpeg = write_picture("a.JPG", gradient(120, 80));
  ASSERT_EQ(run("exiftool -q -overwrite_original -JFIF:ResolutionUnit=inches -JFIF:XResolution=200 "
                "-JFIF:YResolution=200 '" +
                jpeg.string() + "'"),
            "");
  IMAGE_FILE_INFO info;
  EXPECT_EQ(GetImageInfo(&info, jpeg, 0), 1);
  EXPECT_EQ(info.width, 120);
  EXPECT_EQ(info.height, 80);
  EXPECT_EQ(info.dpi, 200);

  // With 0 as last argument a PNG gets only its file texts and its width stays 0; with 1 the
  // picture is measured and the size text stays empty.
  const auto png = write_picture("b.png", gradient(30, 20));
  IMAGE_FILE_INFO png_info;
  EXPECT_EQ(GetImageInfo(&png_info, png, 0), 0);
  EXPECT_EQ(png_info.width, 0);
  EXPECT_FALSE(png_info.sizeText.empty());
  IMAGE_FILE_INFO sizes_only;
  EXPECT_EQ(GetImageInfo(&sizes_only, png, 1), 1);
  EXPECT_EQ(sizes_only.width, 30);
  EXPECT_EQ(sizes_only.dpi, kDefaultImageDpi);
  EXPECT_TRUE(sizes_only.sizeText.empty());

  // A JPEG name alone is not enough: unreadable content and a missing file both return 0.
  const auto broken = file("broken.jpg");
  write_bytes(broken, {'x', 'y'});
  IMAGE_FILE_INFO broken_info;
  EXPECT_EQ(GetImageInfo(&broken_info, broken, 0), 0);
  EXPECT_EQ(GetImageInfo(&broken_info, file("missing.jpg"), 0), 0);
}

// For a video the result is 0 even when the frame size was found, so the width and height are what
// tell success here.
TEST_F(ImageInfo, VideoFrameSizeFromTheGrabber) {
  const auto video = file("clip.MP4");
  ASSERT_EQ(
      run("ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=10 -t 1 -pix_fmt yuv420p -y '" + video.string() + "'"),
      "");
  IMAGE_FILE_INFO info;
  EXPECT_EQ(GetImageInfo(&info, video, 0), 0);
  EXPECT_EQ(info.width, 320);
  EXPECT_EQ(info.height, 240);
  EXPECT_FALSE(info.sizeText.empty());

  // The extension sends this file to the video reader, which finds no frame, so the width stays 0.
  const auto fake = file("fake.mp4");
  write_bytes(fake, {'n', 'o', 't', ' ', 'v', 'i', 'd', 'e', 'o'});
  IMAGE_FILE_INFO fake_info;
  EXPECT_EQ(GetImageInfo(&fake_info, fake, 0), 0);
  EXPECT_EQ(fake_info.width, 0);
}

TEST_F(ImageInfo, PicturesOfImagesAndFlips) {
  cv::Mat grey = gradient(5, 3, 1);
  const QImage picture = IplImageToBitmap(grey);
  ASSERT_EQ(picture.size(), QSize(5, 3));
  // QImage takes column then row, cv::Mat row then column: pixel (4, 2) is at(2, 4).
  EXPECT_EQ(qGray(picture.pixel(4, 2)), grey.at<uchar>(2, 4));
  cv::Mat colour = gradient(5, 3, 3);
  const QImage colour_picture = IplImageToBitmap(colour);
  const cv::Vec3b bgr = colour.at<cv::Vec3b>(1, 2);
  // OpenCV keeps blue first, so the channels are read in reverse to build the expected RGB value.
  EXPECT_EQ(colour_picture.pixel(2, 1), qRgb(bgr[2], bgr[1], bgr[0]));
  // Neither 16-bit samples nor an empty image can be turned into a picture; both give a null one.
  EXPECT_TRUE(IplImageToBitmap(cv::Mat(4, 4, CV_16UC1)).isNull());
  EXPECT_TRUE(IplImageToBitmap(cv::Mat()).isNull());

  // The flip works in place, so a deep copy is needed to compare with.
  const cv::Mat original = colour.clone();
  EXPECT_EQ(FlipIplImage(&colour, 1), &colour);
  // Code 1 mirrors the columns: in a row of five, column 0 now holds what was in column 4.
  EXPECT_EQ(colour.at<cv::Vec3b>(0, 0), original.at<cv::Vec3b>(0, 4));
  cv::Mat empty;
  EXPECT_EQ(FlipIplImage(&empty, 0), nullptr);
}

}  // namespace
