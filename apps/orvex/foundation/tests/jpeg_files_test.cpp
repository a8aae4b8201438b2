// JFIF resolution, the JPEG check and quality re-saving, checked against exiftool, identify and cmp.
#include <string>

#include "image_files.h"
#include "image_fixture.h"

namespace {

// Writes gradient pictures into a test folder, runs the image functions on them and judges the
// outcome from the bytes and from outside tools, so a mistake shared by writer and reader still
// shows. jfif_jpeg gives a picture a known header, and bytes read before a call serve as the
// reference for those read after it. A refused call is checked for its result and for what it
// leaves behind: the file as it was, or no target.
class JpegFiles : public ImageFolderTest {
 protected:
  // A JPEG whose JFIF header has unit and density as given.
  std::filesystem::path jfif_jpeg(const std::string& name, unsigned char unit = 0, int density = 1) {
    // The patch relies on the JFIF segment following the start marker directly. Marker, length,
    // tag and version then fill offsets 2 to 12, the unit is at 13, and the two densities are at
    // 14 to 17.
    const auto path = write_picture(name, gradient(64, 48));
    auto bytes = bytes_of(path);
    bytes[13] = unit;
    // Each density is two bytes, high byte first, and both axes get the same value: 118 is stored
    // as 0x00 0x76.
    bytes[14] = bytes[16] = static_cast<unsigned char>(density >> 8);
    bytes[15] = bytes[17] = static_cast<unsigned char>(density & 0xFF);
    write_bytes(path, bytes);
    return path;
  }
};

TEST_F(JpegFiles, ResolutionIsWrittenInPlaceAndReadBackByOtherTools) {
  const auto path = jfif_jpeg("page.jpg");
  const auto before = bytes_of(path);
  ASSERT_TRUE(SetMyExifInfo(path, 300));
  const auto after = bytes_of(path);
  auto in_memory = before;
  ASSERT_TRUE(StampJpegDpi(in_memory, 300));
  EXPECT_EQ(in_memory, after) << "stamped before writing as in place after";
  ASSERT_EQ(after.size(), before.size());
  // Unit 1 means dots per inch, and 300 is 0x012C, so each axis holds 0x01 and then 0x2C.
  EXPECT_EQ(after[13], 0x01);
  EXPECT_EQ(after[14], 0x01);
  EXPECT_EQ(after[15], 0x2C);
  EXPECT_EQ(after[16], 0x01);
  EXPECT_EQ(after[17], 0x2C);
  // Picture data and the remaining segments start after the densities, so nothing from offset 18
  // on may differ.
  for (std::size_t i = 18; i < after.size(); ++i) ASSERT_EQ(after[i], before[i]) << "byte " << i;
  EXPECT_EQ(run("exiftool -s3 -JFIF:XResolution -JFIF:ResolutionUnit '" + path.string() + "'"), "300\ninches");
  EXPECT_EQ(run("identify -format %x '" + path.string() + "'"), "300");
  int dpi = 0;
  ASSERT_TRUE(GetMyExifInfo(path, &dpi));
  EXPECT_EQ(dpi, 300);
}

TEST_F(JpegFiles, UnitsOtherThanInchesReadAs96) {
  // Unit 0 gives only an aspect ratio and unit 2 means dots per centimetre. 118 per centimetre is
  // about 300 per inch, so a reader that converted it would not return the default expected here.
  for (const unsigned char unit : {0, 2}) {
    const auto path = jfif_jpeg("unit" + std::to_string(unit) + ".jpg", unit, 118);
    int stored = 0;
    EXPECT_FALSE(GetTavoJpegDpi(path, &stored));
    int dpi = 0;
    ASSERT_TRUE(GetMyExifInfo(path, &dpi));
    EXPECT_EQ(dpi, kDefaultImageDpi) << "unit " << int(unit);
  }
  EXPECT_FALSE(GetMyExifInfo(jfif_jpeg("null.jpg"), nullptr));
}

TEST_F(JpegFiles, FilesWithoutAJfifHeaderStayByteIdentical) {
  const auto exif_first = jfif_jpeg("exif.jpg");
  // With JFIF removed and an Exif tag added, the first segment becomes FF E1 instead of FF E0.
  ASSERT_EQ(run("exiftool -q -overwrite_original -JFIF:all= -EXIF:Artist=Orvex '" + exif_first.string() + "'"), "");
  const auto exif_bytes = bytes_of(exif_first);
  ASSERT_GE(exif_bytes.size(), 4u);
  ASSERT_EQ(exif_bytes[3], 0xE1) << "the Exif segment must come first";

  const auto ten_bytes = file("short.jpg");
  // The data ends after the four letters, before the unit at 13, so matching the tag alone is not
  // enough to stamp it.
  write_bytes(ten_bytes, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'});
  const auto text = file("notes.jpg");
  // Twenty bytes reach past offset 17, so this file is refused for its content and not for its
  // length.
  write_bytes(text,
              {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'a', 'g', 'e', 's', ' ', 'a', 'n', 'd', ' ', 'm', 'o', 'r', 'e'});

  for (const auto& path : {exif_first, ten_bytes, text}) {
    const auto copy = file("copy-" + path.filename().string());
    std::filesystem::copy_file(path, copy);
    auto bytes = bytes_of(path);
    EXPECT_FALSE(StampJpegDpi(bytes, 300)) << path;
    EXPECT_EQ(bytes, bytes_of(path)) << path;
    EXPECT_FALSE(SetMyExifInfo(path, 300)) << path;
    int dpi = 0;
    // Reading still succeeds and gives the default where stamping fails.
    EXPECT_TRUE(GetMyExifInfo(path, &dpi));
    EXPECT_EQ(dpi, kDefaultImageDpi);
    EXPECT_EQ(run("cmp '" + path.string() + "' '" + copy.string() + "' && echo same"), "same") << path;
  }
}

TEST_F(JpegFiles, ResolutionBelowOneChangesNothing) {
  // Starting from a valid 200 dpi makes any write visible.
  const auto path = jfif_jpeg("page.jpg", 1, 200);
  const auto before = bytes_of(path);
  EXPECT_FALSE(SetMyExifInfo(path, 0));
  EXPECT_FALSE(SetMyExifInfo(path, -5));
  EXPECT_EQ(bytes_of(path), before);
  auto in_memory = before;
  EXPECT_FALSE(StampJpegDpi(in_memory, 0));
  EXPECT_EQ(in_memory, before);
  EXPECT_FALSE(SetMyExifInfo(file("missing.jpg"), 300));
}

TEST_F(JpegFiles, JpegCheckNeedsAHeaderThatDecodes) {
  const auto good = write_picture("good.jpg", gradient(40, 30));
  const auto bytes = bytes_of(good);
  const auto empty = file("empty.jpg");
  write_bytes(empty, {});
  const auto text = file("text.jpg");
  write_bytes(text, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  const auto truncated = file("truncated.jpg");
  // The cut file still begins like a JPEG, so a check of the signature alone would accept it.
  write_bytes(truncated, {bytes.begin(), bytes.begin() + 100});
  const auto png = write_picture("picture.png", gradient(40, 30));

  EXPECT_TRUE(IsJPGFile(good));
  for (const auto& path : {empty, text, truncated, png, file("missing.jpg"), folder_}) {
    EXPECT_FALSE(IsJPGFile(path)) << path;
  }
  EXPECT_TRUE(is_jpeg(bytes.data(), bytes.size()));
  EXPECT_FALSE(is_jpeg(bytes.data(), 100));
  EXPECT_FALSE(is_jpeg(nullptr, 0));
}

TEST_F(JpegFiles, QualityBandsOfTheReSave) {
  const auto source = write_picture("source.jpg", gradient(320, 240));
  std::vector<std::vector<unsigned char>> saved;
  // The values sit on the edges of the bands; 90, tried further down, is the first one refused.
  for (const int quality : {50, 51, 75, 76, 89}) {
    const auto target = file("q" + std::to_string(quality) + ".jpg");
    ASSERT_TRUE(FreeImage_SaveJPEGWithQuality(source, target, quality)) << quality;
    EXPECT_TRUE(IsJPGFile(target));
    saved.push_back(bytes_of(target));
  }
  EXPECT_NE(saved[0], saved[1]);  // bad against normal
  EXPECT_EQ(saved[1], saved[2]);  // 51 and 75 are both normal
  EXPECT_NE(saved[2], saved[3]);  // normal against good
  EXPECT_EQ(saved[3], saved[4]);  // 76 and 89 are both good
  EXPECT_LT(saved[0].size(), saved[1].size());
  EXPECT_LT(saved[1].size(), saved[3].size());

  EXPECT_FALSE(FreeImage_SaveJPEGWithQuality(source, file("q90.jpg"), 90));
  EXPECT_FALSE(std::filesystem::exists(file("q90.jpg")));
  const auto png = write_picture("picture.png", gradient(32, 32));
  EXPECT_FALSE(FreeImage_SaveJPEGWithQuality(png, file("fromPng.jpg"), 60));
  EXPECT_FALSE(std::filesystem::exists(file("fromPng.jpg")));
}

TEST_F(JpegFiles, ConvertingWritesTheTargetsFormatOrReportsFailure) {
  const auto source = write_picture("page.jpg", gradient(64, 48));
  // Zero is success here, unlike the boolean results of the other functions.
  EXPECT_EQ(ConvertImageToPng(source, file("page.png"), 9), 0);
  EXPECT_EQ(ConvertImageToPng(source, file("default.png"), 0), 0);
  EXPECT_EQ(run("identify -format %m:%wx%h '" + file("page.png").string() + "'"), "PNG:64x48");
  EXPECT_NE(ConvertImageToPng(file("missing.jpg"), file("none.png"), 0), 0);
  EXPECT_FALSE(std::filesystem::exists(file("none.png")));
}

}  // namespace
