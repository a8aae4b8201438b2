// The virtual camera's script.
#include "virtual/script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tdl;
using namespace tdl::virtualcam;

// Feeds text to parse_script and checks the script object or the error that comes back. The first
// test gives one text with many kinds of line and reads the fields, the second puts a single bad
// line behind a good one, and the third parses the demonstration file from the source folder. A
// failed parse yields an empty result and a message in the error string.
TEST(TdlVirtualScript, LinesSetWhatTheyName) {
  std::string error;
  auto script = parse_script(
      "# a comment\n"
      "name Desk Camera 2\n"
      "usb 1bcf 2c9a\n"
      "mjpg 3264x2448 1920x1080   # sizes\n"
      "yuy2\n"
      "current YUY2 640x480\n"
      "rate 0\n"
      "serial none\n"
      "press 100 2500\n"
      "stall 10 20\n"
      "focus 1 200 3\n"
      "show book.jpg 8000\n"
      "show hand.jpg 300\n"
      "next_file turn\n",
      error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->name, "Desk Camera 2");
  EXPECT_EQ(script->vendor_id, "1bcf");
  EXPECT_EQ(script->mjpg_sizes, (std::vector<Size>{{3264, 2448}, {1920, 1080}}));
  // A bare yuy2 line names no sizes, so the list ends up empty even though the next line makes a
  // YUY2 mode current.
  EXPECT_TRUE(script->yuy2_sizes.empty());
  EXPECT_EQ(script->current_fourcc, kFourccYuy2);
  EXPECT_EQ(script->rate, 0);
  // The word none stands for no serial number at all, not for a serial number spelled "none".
  EXPECT_FALSE(script->serial);
  EXPECT_EQ(script->presses, (std::vector<int64_t>{100, 2500}));
  EXPECT_EQ(script->stall, std::make_pair(int64_t(10), int64_t(20)));
  EXPECT_EQ(script->focus[1], 200);
  ASSERT_EQ(script->show.size(), 2u);
  EXPECT_EQ(script->show[1].picture, "hand.jpg");
  EXPECT_EQ(script->show[1].ms, 300);
  EXPECT_EQ(script->next_file, "turn");
  EXPECT_EQ(script->press_file, "press") << "a line left out keeps its default";
}

TEST(TdlVirtualScript, BadLinesAreNamed) {
  const char* bad[] = {
      "frobnicate 1\n",
      "mjpg 0x480\n",
      "mjpg 641x480\n",
      "mjpg 99999x480\n",
      "rate -1\n",
      "rate 15 fps\n",
      "usb 12345 0001\n",
      "usb zz 0001\n",
      "focus 1 2 300\n",
      "press\n",
      "press -5\n",
      "current RGB3 640x480\n",
      "journal ../../etc/passwd\n",
      "press_file a/b\n",
      "next_file ..\n",
      "stall 5 0\n",
      "exposure 70000\n",
      "show page.jpg\n",
      "show page.jpg 0\n",
      "show ../page.jpg 100\n",
      "show 1920x1080/page.jpg 100\n",
  };
  // The valid first line shows that one bad line is enough to reject the whole text.
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(parse_script(std::string("rate 10\n") + text, error)) << text;
    EXPECT_NE(error.find("camera.txt"), std::string::npos) << text;
  }
}

TEST(TdlVirtualScript, TheDemonstrationScriptIsValid) {
  // The source folder comes from the test's environment: __FILE__ is relative under ccache.
  const char* source = std::getenv("ORVEX_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream file(std::filesystem::path(source) / "libs/tdl/virtual/demo/camera.txt");
  // A file that can't be opened also gives an empty string here, so the next check stops the test
  // before parsing.
  std::string text(std::istreambuf_iterator<char>(file), {});
  ASSERT_FALSE(text.empty());
  std::string error;
  auto script = parse_script(text, error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->current_size, (Size{2592, 1944}));
}
