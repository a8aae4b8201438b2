// The exported grabber: one object, counted start-up and media information packed into 64 bits.
#include <gtest/gtest.h>

#include <movanx/movanx.h>

#include "media_fixtures.h"

namespace {

// Exercises the exported grabber through the one object that CreateSelfInstance hands out, so the
// tests here share its state. A test that calls Initialize must balance it with as many
// Deinitialize calls, or the start count carries over into the next test of the same process. The
// media tests make a clip or name a missing one, then compare the output values, the packed result
// and the log text.
TEST(GrabberTest, BothFactoriesGiveTheOneObject) {
  const RECT display{10, 20, 650, 500};
  CTavoCammerGrabberImp* first = CTavoCammerGrabberImp::CreateSelfInstance(nullptr, display);
  EXPECT_EQ(CTavoCammerGrabberImp::CreateSelfInstance(), first);
  EXPECT_EQ(CTavoCammerGrabberImp::CreateSelfInstance(nullptr, display), first);
  EXPECT_EQ(first->GetState(), 0);
}

TEST(GrabberTest, MediaInfoPacksSecondsWidthAndHeight) {
  test_support::TemporaryFolder folder;
  const auto file = movanx_test::make_media(folder.path() / "long.mp4",
                                            "-f lavfi -i testsrc2=size=1920x1080:rate=1:duration=65 -c:v libx264 "
                                            "-preset ultrafast");
  ASSERT_FALSE(file.empty());
  CTavoCammerGrabberImp* grabber = CTavoCammerGrabberImp::CreateSelfInstance();
  ASSERT_EQ(grabber->Initialize((folder.path() / "Movanx.log").u16string().c_str()), 0);
  int seconds = 0;
  int width = 0;
  int height = 0;
  const int64_t packed = grabber->MediaInfo(file.u16string().c_str(), &seconds, &width, &height);
  EXPECT_EQ(seconds, 65);
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  // Seconds fill the low 32 bits, width bits 32 to 47 and height the bits from 48 up. The 0xFFFF
  // mask after the last shift matters for heights of 32768 and more, which make the value negative
  // and the shift copy its sign.
  EXPECT_EQ(packed & 0xFFFFFFFF, 65);
  EXPECT_EQ((packed >> 32) & 0xFFFF, 1920);
  EXPECT_EQ((packed >> 48) & 0xFFFF, 1080);

  // The marker 3 shows that a failed call leaves the outputs as they were.
  seconds = width = height = 3;
  EXPECT_EQ(grabber->MediaInfo((folder.path() / "none.mp4").u16string().c_str(), &seconds, &width, &height), 0);
  EXPECT_EQ(seconds, 3);
  EXPECT_EQ(width, 3);
  grabber->Deinitialize();
  const std::string log = test_support::read_file(folder.path() / "Movanx.log");
  EXPECT_NE(log.find("width: 1920, height: 1080, second: 65\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("GetMediaInfo() fail, file: "), std::string::npos) << log;
}

TEST(GrabberTest, InitializeIsCounted) {
  test_support::TemporaryFolder folder;
  CTavoCammerGrabberImp* grabber = CTavoCammerGrabberImp::CreateSelfInstance();
  const auto log = (folder.path() / "counted.log").u16string();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(grabber->Initialize(log.c_str()), 0);
  grabber->Deinitialize();
  grabber->Deinitialize();
  // Still started: a further Initialize only counts and does not reopen (and empty) the log.
  const int64_t none = grabber->MediaInfo(u"/nonexistent/clip.mp4", nullptr, nullptr, nullptr);
  EXPECT_EQ(none, 0);
  ASSERT_EQ(grabber->Initialize(log.c_str()), 0);
  EXPECT_NE(test_support::read_file(folder.path() / "counted.log").find("GetMediaInfo() fail"), std::string::npos);
  // The count stands at 3 - 2 + 1 = 2 here, so two calls bring it back to zero.
  grabber->Deinitialize();
  grabber->Deinitialize();
}

TEST(GrabberTest, FreeingNullRecordsIsHarmless) {
  CTavoCammerGrabberImp* grabber = CTavoCammerGrabberImp::CreateSelfInstance();
  grabber->FreeFramePacket(nullptr);
  grabber->FreeImagePair(nullptr);
  unsigned char text[16];
  // With 0xAA in place beforehand, the zeros found below must have been written by GetPlayText.
  std::fill(std::begin(text), std::end(text), 0xAA);
  EXPECT_EQ(grabber->GetPlayText(text, sizeof text), 0);
  for (unsigned char byte : text) EXPECT_EQ(byte, 0);
  EXPECT_EQ(grabber->GetPlayText(nullptr, 16), 1);
}

}  // namespace
