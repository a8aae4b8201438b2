// CvvImage: what Load makes of different files, conversions, sizes and painting.
#include "cvv_image.h"

#include <QImage>
#include <QPainter>
#include <opencv2/imgproc.hpp>

#include "image_fixture.h"

namespace {

using CvvImageTest = ImageFolderTest;

// The colour ImageMagick reads at a pixel, as "r,g,b".
std::string magick_pixel(const std::filesystem::path& path, int x, int y) {
  // The fx expressions give channels from 0 to 1, so each is scaled by 255 and cut to a whole
  // number. The info: target makes convert print the format text instead of writing a picture.
  return ImageFolderTest::run("convert '" + path.string() + "' -format '%[fx:int(255*u.p{" + std::to_string(x) + "," +
                              std::to_string(y) + "}.r)],%[fx:int(255*u.p{" + std::to_string(x) + "," +
                              std::to_string(y) + "}.g)],%[fx:int(255*u.p{" + std::to_string(x) + "," +
                              std::to_string(y) + "}.b)]' info:");
}

// Mat::at takes the row first, hence y before x. OpenCV keeps blue first, so the channels are
// printed in reverse to compare with magick_pixel as text. The image must have three 8-bit
// channels.
std::string pixel_text(const cv::Mat& image, int x, int y) {
  const cv::Vec3b bgr = image.at<cv::Vec3b>(y, x);
  return std::to_string(bgr[2]) + "," + std::to_string(bgr[1]) + "," + std::to_string(bgr[0]);
}

// Two counts are kept apart here: loadedChannels tells what the file held, while the channels of
// GetImage follow the desired colour. The PNG with alpha loaded with 1 therefore reports 4 but
// holds 3.
TEST_F(CvvImageTest, LoadReportsWhatTheFileHeld) {
  const auto jpeg = write_picture("page.jpg", gradient(40, 30));
  const auto png = write_picture("alpha.png", gradient(40, 30, 4));
  const auto palette = file("palette.bmp");
  ASSERT_EQ(run("convert -size 16x8 gradient:red-blue -type Palette -colors 8 'BMP3:" + palette.string() + "'"), "");
  // A position of 0 means that the class name starts the answer. It proves the file really stores
  // palette indexes; with a true-colour file the palette checks below would pass without testing
  // anything.
  ASSERT_EQ(run("identify -format %r '" + palette.string() + "'").find("PseudoClass"), 0u);

  struct Case {
    std::filesystem::path path;
    int loaded_channels;
  };
  for (const auto& c : {Case{jpeg, 3}, Case{png, 4}, Case{palette, 3}}) {
    CvvImage image;
    ASSERT_TRUE(image.Load(c.path, 1)) << c.path;
    EXPECT_EQ(image.loadedChannels, c.loaded_channels) << c.path;
    EXPECT_EQ(image.GetImage()->channels(), 3) << c.path;
  }
  // With alpha: as OpenCV's loader reads the file in the desired colour (its grey by libpng's
  // own weights, a level apart at most).
  for (const int desired : {-1, 0, 1}) {
    CvvImage image;
    ASSERT_TRUE(image.Load(png, desired));
    // The values 0 and 1 are also OpenCV's own flags for grey and colour, so they are passed on
    // unchanged.
    const cv::Mat expected = cv::imread(png.string(), desired < 0 ? cv::IMREAD_UNCHANGED : desired);
    EXPECT_EQ(image.GetImage()->channels(), expected.channels()) << desired;
    // NORM_INF is the largest difference of any single channel value, so one wrong pixel is enough
    // to fail. Only grey may be off, by one level.
    EXPECT_LE(cv::norm(*image.GetImage(), expected, cv::NORM_INF), desired == 0 ? 1 : 0) << desired;
  }
  // The palette's colours, not its indexes, as ImageMagick reads them.
  CvvImage image;
  ASSERT_TRUE(image.Load(palette, 1));
  for (const int x : {0, 7, 15}) EXPECT_EQ(pixel_text(*image.GetImage(), x, 4), magick_pixel(palette, x, 4)) << x;
  // One-bit and 16-bit pictures become grey and colour.
  const auto one_bit = file("one_bit.bmp");
  ASSERT_EQ(run("convert -size 16x8 gradient:black-white -monochrome 'BMP3:" + one_bit.string() + "'"), "");
  const auto sixteen_bit = file("sixteen_bit.bmp");
  ASSERT_EQ(run("convert -size 16x8 gradient:red-blue -define bmp:subtype=RGB565 'BMP3:" + sixteen_bit.string() + "'"),
            "");
  // With -1 the file decides: the one-bit picture is held with one channel, the 16-bit one with
  // three.
  for (const auto& [path, channels] : {std::pair{one_bit, 1}, std::pair{sixteen_bit, 3}}) {
    CvvImage picture;
    ASSERT_TRUE(picture.Load(path, -1)) << path;
    EXPECT_EQ(picture.loadedChannels, channels) << path;
    EXPECT_EQ(picture.Width(), 16);
  }
  CvvImage grey;
  ASSERT_TRUE(grey.Load(jpeg, 0));
  EXPECT_EQ(grey.GetImage()->channels(), 1);
  // Still 3 although the image held is grey, because the count describes the JPEG file.
  EXPECT_EQ(grey.loadedChannels, 3);
}

TEST_F(CvvImageTest, OddWidthBitmapRowsStayAligned) {
  // A row of 13 pixels takes 39 bytes, and BMP fills rows up to a multiple of 4, here 40. A reader
  // that missed the extra byte would shift each following row by one more byte.
  const cv::Mat picture = gradient(13, 7);
  const auto bmp = write_picture("odd.bmp", picture);
  CvvImage image;
  ASSERT_TRUE(image.Load(bmp, -1));
  ASSERT_EQ(image.Width(), 13);
  ASSERT_EQ(image.Height(), 7);
  EXPECT_EQ(cv::norm(*image.GetImage(), picture, cv::NORM_INF), 0);
}

TEST_F(CvvImageTest, BadFilesLeaveTheHeldImage) {
  CvvImage image;
  // The 8 by 4 image is the marker: it must survive a file that is no picture as well as missing
  // files, through both Load and LoadRect.
  ASSERT_TRUE(image.Create(8, 4, 24, 0));
  const auto text = file("text.png");
  write_bytes(text, {'n', 'o'});
  EXPECT_FALSE(image.Load(text, 1));
  EXPECT_FALSE(image.Load(file("missing.png"), 1));
  EXPECT_FALSE(image.LoadRect(file("missing.png"), 1, 0, 0, 2, 2));
  EXPECT_EQ(image.Width(), 8);
  EXPECT_EQ(image.Bpp(), 24);
}

TEST_F(CvvImageTest, CopyOfByDesiredColour) {
  const cv::Mat colour = gradient(6, 4);
  cv::Mat grey;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  struct Case {
    const cv::Mat* source;
    int desired;
    int channels;
  };
  // 0 gives one channel and 1 gives three whatever the source; -1 keeps the count of the source.
  const Case cases[] = {{&colour, 0, 1}, {&colour, 1, 3}, {&colour, -1, 3},
                        {&grey, 0, 1},   {&grey, 1, 3},   {&grey, -1, 1}};
  for (const auto& c : cases) {
    CvvImage image;
    image.CopyOf(*c.source, c.desired);
    ASSERT_NE(image.GetImage(), nullptr);
    EXPECT_EQ(image.GetImage()->channels(), c.channels) << c.desired;
  }
  // From its own image.
  CvvImage image;
  image.CopyOf(colour, -1);
  // The source is the very image being replaced, so it must be read before its memory is released
  // or overwritten. One channel of 8 bits then makes Bpp 8.
  image.CopyOf(*image.GetImage(), 0);
  EXPECT_EQ(image.Bpp(), 8);
  CvvImage untouched;
  untouched.CopyOf(cv::Mat(), 1);
  EXPECT_EQ(untouched.GetImage(), nullptr);
  EXPECT_EQ(untouched.Width(), 0);
}

TEST_F(CvvImageTest, CreateRefusesSizesAndDepths) {
  CvvImage image;
  // The limit lies between 9999, which is accepted, and 10000. A negative side, a depth of 16 and
  // a last argument of 2 are refused as well.
  EXPECT_FALSE(image.Create(10000, 100, 24, 0));
  EXPECT_TRUE(image.Create(9999, 100, 24, 0));
  EXPECT_FALSE(image.Create(100, -1, 24, 0));
  EXPECT_FALSE(image.Create(100, 100, 16, 0));
  EXPECT_FALSE(image.Create(100, 100, 8, 2));
  ASSERT_TRUE(image.Create(3, 2, 32, 1));
  image.Fill(0x80112233);
  // The lowest byte of the colour goes to the first channel: 0x80112233 is stored as 33, 22, 11,
  // 80, which is blue, green, red, alpha. Row 1, column 2 is the last pixel of the 3 by 2 image,
  // so the fill must reach the end.
  EXPECT_EQ(image.GetImage()->at<cv::Vec4b>(1, 2), cv::Vec4b(0x33, 0x22, 0x11, 0x80));
  image.Destroy();
  EXPECT_EQ(image.GetImage(), nullptr);
  EXPECT_EQ(image.Bpp(), 0);
}

TEST_F(CvvImageTest, LoadRectTakesTheClippedRegion) {
  const cv::Mat picture = gradient(50, 40);
  const auto path = write_picture("page.png", picture);
  struct Case {
    int x, y, width, height;
    bool loaded;
    cv::Rect region;
  };
  // A region partly outside is cut to the picture: from -5 a width of 20 ends at 15, so 15 columns
  // remain. Size 0 by 0 means the whole picture. Regions that only touch an edge, such as x 50 in
  // a picture 50 wide or -10 with width 10, hold no pixel and fail.
  const Case cases[] = {
      {10, 5, 20, 10, true, {10, 5, 20, 10}},
      {-5, -5, 20, 10, true, {0, 0, 15, 5}},
      {40, 30, 20, 20, true, {40, 30, 10, 10}},
      {0, 0, 0, 0, true, {0, 0, 50, 40}},
      {50, 0, 5, 5, false, {}},
      {-10, 0, 10, 5, false, {}},
      {0, 0, -1, 5, false, {}},
  };
  for (const auto& c : cases) {
    CvvImage image;
    ASSERT_EQ(image.LoadRect(path, -1, c.x, c.y, c.width, c.height), c.loaded) << c.x << "," << c.y;
    if (!c.loaded) continue;
    EXPECT_EQ(image.Width(), c.region.width);
    EXPECT_EQ(image.Height(), c.region.height);
    EXPECT_EQ(cv::norm(*image.GetImage(), picture(c.region), cv::NORM_INF), 0);
  }
  CvvImage by_corners;
  // RECT holds corners rather than a size, so 10 to 30 gives a width of 20.
  ASSERT_TRUE(by_corners.LoadRect(path, -1, RECT{10, 5, 30, 15}));
  EXPECT_EQ(by_corners.Width(), 20);
}

TEST_F(CvvImageTest, SaveWritesWhatIsHeld) {
  CvvImage image;
  EXPECT_FALSE(image.Save(file("empty.png")));
  image.CopyOf(gradient(20, 10), -1);
  // The list is made of pairs of parameter and value, ended by a 0.
  const int quality[] = {cv::IMWRITE_JPEG_QUALITY, 40, 0};
  ASSERT_TRUE(image.Save(file("saved.jpg"), quality));
  // The quality is read back from the file, which shows that the list reached the encoder.
  EXPECT_EQ(run("identify -format %wx%h:%Q '" + file("saved.jpg").string() + "'"), "20x10:40");
}

QImage painted(CvvImage& image, RECT rect) {
  QImage canvas(200, 150, QImage::Format_RGB888);
  // The white ground makes pixels outside the target rectangle recognisable.
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  image.DrawToHDC(painter, &rect);
  return canvas;
}

TEST_F(CvvImageTest, DrawToHdcScalesIntoTheRectangle) {
  CvvImage image;
  image.CopyOf(gradient(400, 300), -1);
  const QImage drawn = painted(image, RECT{10, 20, 110, 95});
  cv::Mat expected;
  // The rectangle is 110 - 10 = 100 by 95 - 20 = 75, a quarter of 400 by 300, so the reference
  // averages blocks of 4 by 4 pixels.
  cv::resize(*image.GetImage(), expected, cv::Size(100, 75), 0, 0, cv::INTER_AREA);
  // The Mat uses the QImage's memory without copying, so drawn must outlive it. The row length is
  // passed because QImage may pad its rows.
  cv::Mat canvas(drawn.height(), drawn.width(), CV_8UC3, const_cast<uchar*>(drawn.constBits()), drawn.bytesPerLine());
  cv::Mat region;
  cv::cvtColor(canvas(cv::Rect(10, 20, 100, 75)), region, cv::COLOR_RGB2BGR);
  // NORM_L1 adds up all differences; divided by the number of channel values it is the mean, which
  // must stay below one level.
  EXPECT_LT(cv::norm(region, expected, cv::NORM_L1) / (100.0 * 75 * 3), 1.0);
  EXPECT_EQ(drawn.pixel(5, 5), qRgb(255, 255, 255));
  // Swapped corners must give the same picture, not a mirrored or empty one.
  EXPECT_EQ(painted(image, RECT{110, 95, 10, 20}), drawn);

  CvvImage small;
  small.CopyOf(gradient(30, 20), -1);
  const QImage enlarged = painted(small, RECT{0, 0, 90, 60});
  cv::Mat repeated;
  // At three times the size, nearest neighbour repeats each pixel as a 3 by 3 block.
  cv::resize(*small.GetImage(), repeated, cv::Size(90, 60), 0, 0, cv::INTER_NEAREST);
  cv::Mat enlarged_canvas(enlarged.height(), enlarged.width(), CV_8UC3, const_cast<uchar*>(enlarged.constBits()),
                          enlarged.bytesPerLine());
  cv::Mat enlarged_region;
  cv::cvtColor(enlarged_canvas(cv::Rect(0, 0, 90, 60)), enlarged_region, cv::COLOR_RGB2BGR);
  EXPECT_LT(cv::norm(enlarged_region, repeated, cv::NORM_L1) / (90.0 * 60 * 3), 2.0);

  CvvImage same_size;
  same_size.CopyOf(gradient(30, 20), -1);
  const QImage copied = painted(same_size, RECT{0, 0, 30, 20});
  const cv::Vec3b bgr = same_size.GetImage()->at<cv::Vec3b>(7, 11);
  EXPECT_EQ(copied.pixel(11, 7), qRgb(bgr[2], bgr[1], bgr[0]));
}

}  // namespace
