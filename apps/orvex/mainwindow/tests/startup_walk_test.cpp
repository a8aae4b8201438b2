// The program as a newcomer starts it on the X display, in a fresh home with the virtual camera
// and its data in the folder XDG_DATA_HOME names: the built program reaches its main window; the
// start-up walked with the program's own windows through "Scan", a capture and closing the scan
// window leaves the page in the list; the purchase-channel survey comes before the splash only
// for a device sold abroad that has not answered it; a newcomer's import of their own pictures
// through the file chooser ends with every page in the list and a tile showing each, the
// selection count following clicks with and without keys held, a quarter turn saved and shown in
// its tile, the display modes sizing the page as they say, and every page deleted into the
// Trash, leaving the empty window with its tip.
#include "newcomer_walk_pictures.h"

#include <test_support/command_output.h>
#include <test_support/display.h>
#include <test_support/files.h>
#include <test_support/private_display.h>
#include <test_support/program_home.h>
#include <test_support/temporary_folder.h>
#include <test_support/virtual_camera_folder.h>
#include <test_support/wait.h>
#include <win/process.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_support::command_output;
using test_support::read_file;
using test_support::write_file;

namespace {

// Conditions of the program are polled until they hold; false after the time-out.
bool WaitFor(const std::function<bool()>& condition) {
  return test_support::wait_until(condition, std::chrono::minutes(2));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Where the class first appears in the list of shown windows; -1 when it does not.
long PlaceOf(const std::vector<std::string>& windows, const std::string& name) {
  const auto at = std::find(windows.begin(), windows.end(), name);
  return at == windows.end() ? -1 : at - windows.begin();
}

class StartupWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::has_display()) GTEST_SKIP() << "needs an X11 display";
    ASSERT_TRUE(m_display.is_running());
    UseHome(m_root.path());
    fs::create_directories(m_root / "markers");
    setenv("ORVEX_PROBE_FOLDER", (m_root / "markers").c_str(), 1);
  }
  void TearDown() override {
    if (m_program.is_running()) m_program.terminate();
  }

  // A fresh home under root, its data in a folder of its own named by XDG_DATA_HOME; the
  // program's own windows on the X display, as a user sees them.
  void UseHome(const fs::path& root) {
    m_home = std::make_unique<test_support::ProgramHome>(root);
    m_data = root / "data";
    setenv("XDG_DATA_HOME", m_data.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  fs::path Info() const { return m_data / "OrvexInfo"; }
  fs::path Trash() const { return m_data / "Trash"; }

  static fs::path ProgramFolder() { return std::getenv("ORVEX_PROGRAM_DIR"); }
  static fs::path DemoCamera() { return ProgramFolder() / "demo_camera"; }
  std::string Log() const { return read_file(Info() / "QJ_log" / m_home->todays_log().filename()); }
  std::string Marker(const char* name) const { return read_file(m_root / "markers" / name); }

  // The settings a first start writes, with the survey's flag as given and the network left
  // alone, so that no test asks a real service.
  void WriteFirstSettings(int updateTrainning) const {
    std::string settings = read_file(ProgramFolder() / "config.ini");
    for (const auto& [line, value] :
         {std::pair<std::string, std::string>{"AllowNetwork = 1", "AllowNetwork = 0"},
          {"UpdateTrainning = 0", "UpdateTrainning = " + std::to_string(updateTrainning)}}) {
      const auto at = settings.find(line);
      ASSERT_NE(at, std::string::npos) << line;
      settings.replace(at, line.size(), value);
    }
    fs::create_directories(Info());
    ASSERT_TRUE(write_file(Info() / "config.ini", settings));
  }

  // Runs the start-up walked by the probe until it has closed the main window.
  void Walk(const char* walk) {
    setenv("ORVEX_PROBE_WALK", walk, 1);
    m_program = win::Process::start(ORVEX_WALK_PROBE, {});
    ASSERT_TRUE(m_program.is_started()) << m_program.error();
    const std::optional<int> exitCode = m_program.wait(240000);
    ASSERT_TRUE(exitCode.has_value()) << "still running; windows shown:\n" << Marker("windows") << Log();
    EXPECT_EQ(Marker("stuck"), "") << "windows shown:\n" << Marker("windows") << Log();
    EXPECT_EQ(*exitCode, 0) << Log();
  }

  // The walk holds keys down on its display and reads back what it shows: on the display of the
  // whole test run the keys would reach every other test, and other tests' windows would lie over
  // the program's.
  test_support::PrivateDisplay m_display;
  test_support::TemporaryFolder m_root;
  std::unique_ptr<test_support::ProgramHome> m_home;
  fs::path m_data;
  win::Process m_program;
};

TEST_F(StartupWalk, TheBuiltProgramShowsItsMainWindowOnTheDisplay) {
  setenv("ORVEX_VIRTUAL_CAMERA", DemoCamera().c_str(), 1);
  WriteFirstSettings(0);
  m_program = win::Process::start(ProgramFolder() / "TavoOrvex", {});
  ASSERT_TRUE(m_program.is_started()) << m_program.error();
  // The main window logs its folders and then the image server's start as it sets itself up; the
  // splash has gone by then.
  ASSERT_TRUE(WaitFor([&] { return Log().find("Pipe of [TavoScanImgPro_ORVEX01.exe]") != std::string::npos; }))
      << Log();
  const std::string search =
      "xdotool search --onlyvisible --pid " + std::to_string(m_program.id()) + " --name '^Tavo Orvex$' 2>/dev/null";
  // The splash's window goes once the main window is up: then one window has the title.
  std::string window;
  ASSERT_TRUE(WaitFor([&] {
    window = command_output(search);
    return !window.empty() && window.find('\n') == std::string::npos;
  })) << command_output(search);
  // The skin's smallest size at least.
  std::istringstream geometry(command_output("xdotool getwindowgeometry --shell " + window));
  std::map<std::string, int> values;
  for (std::string line; std::getline(geometry, line);) {
    if (const auto equals = line.find('='); equals != std::string::npos)
      values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
  }
  EXPECT_GE(values["WIDTH"], 960);
  EXPECT_GE(values["HEIGHT"], 600);
  // What the display shows of it, once it has painted more than its black background.
  fs::create_directories("screenshots/walk");
  const std::string shot = "screenshots/walk/built_program_main_window.png";
  EXPECT_TRUE(WaitFor([&] {
    return std::system(("import -window " + window + " " + shot).c_str()) == 0 &&
           std::atoi(command_output("identify -format '%k' " + shot).c_str()) > 16;
  })) << "the window stays unpainted";
  EXPECT_TRUE(m_program.is_running());
}

TEST_F(StartupWalk, ScanACaptureAndCloseLeaveThePageInTheList) {
  setenv("ORVEX_VIRTUAL_CAMERA", DemoCamera().c_str(), 1);
  WriteFirstSettings(0);
  Walk("scan");
  const std::vector<std::string> windows = Lines(Marker("windows"));
  EXPECT_LT(PlaceOf(windows, "SetupWindowLibary"), PlaceOf(windows, "MainWindow")) << Marker("windows");
  EXPECT_LT(PlaceOf(windows, "MainWindow"), PlaceOf(windows, "ScanPreviewWindow")) << Marker("windows");
  EXPECT_EQ(PlaceOf(windows, "CPurchaseChannel"), -1) << "the demo camera is sold at home";
  const std::vector<std::string> listed = Lines(Marker("listed"));
  ASSERT_EQ(listed.size(), 1u);
  const fs::path page = listed.front();
  EXPECT_TRUE(fs::is_regular_file(page)) << page;
  EXPECT_EQ(page.extension(), ".jpg");
  EXPECT_EQ(page.string().rfind((m_root / "home").string(), 0), 0u) << "in the fresh home: " << page;
  EXPECT_NE(command_output("identify -format '%wx%h' '" + page.string() + "'"), "") << page;
}

TEST_F(StartupWalk, TheSurveyComesBeforeTheSplashOnlyForANewDeviceSoldAbroad) {
  struct Case {
    const char* serial;
    int updateTrainning;
    bool survey;
  } cases[] = {{"KWVCAM0000000001", 0, true}, {"KWVCAM0000000001", 1, false}, {"VC00000000000001", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.serial) + " answered " + std::to_string(c.updateTrainning));
    const test_support::TemporaryFolder root;
    UseHome(root.path());
    fs::remove_all(m_root / "markers");
    fs::create_directories(m_root / "markers");
    std::string script = read_file(DemoCamera() / "camera.txt");
    const auto serial = script.find("\nserial ");
    ASSERT_NE(serial, std::string::npos);
    script.replace(serial + 8, script.find('\n', serial + 1) - serial - 8, c.serial);
    const test_support::VirtualCameraFolder camera(script);
    WriteFirstSettings(c.updateTrainning);
    Walk("survey");
    const std::vector<std::string> windows = Lines(Marker("windows"));
    EXPECT_LT(PlaceOf(windows, "SetupWindowLibary"), PlaceOf(windows, "MainWindow")) << Marker("windows");
    const std::string settings = read_file(Info() / "config.ini");
    if (c.survey) {
      EXPECT_NE(PlaceOf(windows, "CPurchaseChannel"), -1) << Marker("windows");
      EXPECT_LT(PlaceOf(windows, "CPurchaseChannel"), PlaceOf(windows, "EMailInput")) << Marker("windows");
      EXPECT_LT(PlaceOf(windows, "EMailInput"), PlaceOf(windows, "SetupWindowLibary")) << Marker("windows");
      EXPECT_NE(settings.find("PurchaseChannel = 1"), std::string::npos) << settings;
      EXPECT_NE(settings.find("UpdateTrainning = 1"), std::string::npos) << settings;
    } else {
      EXPECT_EQ(PlaceOf(windows, "CPurchaseChannel"), -1) << Marker("windows");
      EXPECT_NE(settings.find("UpdateTrainning = " + std::to_string(c.updateTrainning)), std::string::npos);
    }
  }
}

// The pictures of the walk in a folder of their own, each with its marker, filled out with bytes
// past the picture's end where a size is asked for.
void MakeWalkPictures(const fs::path& folder) {
  fs::create_directories(folder);
  for (const WalkPicture& picture : kWalkPictures) {
    const fs::path path = folder / picture.name;
    const std::string colour = "rgb(" + std::to_string(picture.red) + "," + std::to_string(picture.green) + "," +
                               std::to_string(picture.blue) + ")";
    const std::string command =
        "convert -size " + std::to_string(kWalkPictureWidth) + "x" + std::to_string(kWalkPictureHeight) +
        " xc:white -fill '" + colour + "' -draw 'rectangle " + std::to_string(kWalkMarkerLeft) + "," +
        std::to_string(kWalkMarkerTop) + " " + std::to_string(kWalkMarkerRight) + "," +
        std::to_string(kWalkMarkerBottom) + "' -units PixelsPerInch -density 300 jpeg:'" + path.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    if (picture.bytes > 0) {
      ASSERT_LT(fs::file_size(path), picture.bytes);
      fs::resize_file(path, picture.bytes);
    }
  }
}

// A page view the walk noted: the image panel and the view in window coordinates, and the size of
// the page's marker as seen in the view.
struct ShownView {
  struct {
    int left = 0, top = 0, right = 0, bottom = 0;
  } panel, view;
  int markerWidth = 0, markerHeight = 0;
};

TEST_F(StartupWalk, ANewcomerImportsPicturesSeesTheirTilesSelectsTurnsChangesTheDisplayAndDeletesEveryPage) {
  setenv("ORVEX_VIRTUAL_CAMERA", DemoCamera().c_str(), 1);
  WriteFirstSettings(0);
  const fs::path pictures = m_root / "pictures";
  MakeWalkPictures(pictures);
  for (const WalkPicture& picture : kWalkPictures) {
    if (picture.bytes > 0) {
      EXPECT_EQ(fs::file_size(pictures / picture.name), picture.bytes) << picture.name;
    }
  }
  setenv("ORVEX_PROBE_PICTURES", pictures.c_str(), 1);
  Walk("newcomer");

  // The list holds the importable pictures (in the list's own order); the one past the limit is
  // left out with its log line.
  std::vector<std::string> expected;
  for (const WalkPicture& picture : kWalkPictures) {
    if (picture.importable) expected.push_back((pictures / picture.name).string());
    const bool logged = Log().find("The Jpg FileSize Is More Than 10M, FileName:" +
                                   (pictures / picture.name).string()) != std::string::npos;
    EXPECT_EQ(logged, !picture.importable) << picture.name << "\n" << Log();
  }
  std::vector<std::string> listed = Lines(Marker("listed"));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);

  // The busy window came; any count it showed was out of the pictures taken.
  EXPECT_NE(PlaceOf(Lines(Marker("windows")), "UISkinPickerDialog"), -1) << Marker("windows");
  for (const std::string& text : Lines(Marker("busy"))) {
    if (text.find('/') != std::string::npos) {
      EXPECT_EQ(text.substr(text.find('/')), "/5") << text;
    }
  }

  std::vector<std::string> tiles;
  for (const WalkPicture& picture : kWalkPictures) {
    if (picture.importable) tiles.push_back(std::string(picture.name) + " marker top-left");
  }
  std::vector<std::string> shown = Lines(Marker("tiles"));
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, tiles);

  // A click shows a page; control-click checks the clicked one; shift-click checks from the shown
  // page to the clicked one.
  EXPECT_EQ(Lines(Marker("counts")), (std::vector<std::string>{"click 0/5", "ctrl-click 1/5", "shift-click 4/5"}));

  // Every page ends in the Trash of the data folder XDG_DATA_HOME names, with its original path;
  // the first deleted through its tile is the third page.
  const std::vector<std::string> deleted = Lines(Marker("deleted"));
  std::vector<std::string> trashed = deleted;
  std::sort(trashed.begin(), trashed.end());
  EXPECT_EQ(trashed, expected) << Marker("stuck");
  for (const fs::path gone : deleted) {
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(Trash() / "files" / gone.filename())) << gone;
    EXPECT_NE(read_file(Trash() / "info" / (gone.filename().string() + ".trashinfo")).find("Path=" + gone.string()),
              std::string::npos)
        << gone;
  }
  // Nothing of the program's data, the Trash included, lands in the home's default data folder.
  EXPECT_FALSE(fs::exists(m_root / "home" / ".local" / "share"));
  ASSERT_FALSE(deleted.empty());
  const std::vector<std::string> order = Lines(Marker("listed"));
  ASSERT_EQ(order.size(), expected.size());
  EXPECT_EQ(deleted.front(), order[2]);
  // The page that followed it is shown in its place.
  EXPECT_EQ(Marker("shown after deletion"), fs::path(order[3]).filename().string() + "\n");
  // With the last page gone the window is back to its empty look with its tip.
  const std::vector<std::string> empty = Lines(Marker("empty"));
  ASSERT_EQ(empty.size(), 4u) << Marker("stuck");
  EXPECT_EQ(empty[0], "pages 0");
  EXPECT_EQ(empty[1], "tiles 0");
  EXPECT_NE(empty[2], "no tip");
  EXPECT_NE(empty[2], "tip ");
  EXPECT_EQ(empty[3], "page view hidden");

  // A quarter turn to the right, saved (the file now in the Trash): width and height swapped,
  // the density kept, the marker in the top-right corner, in the file and in its tile.
  const std::vector<std::string> rotated = Lines(Marker("rotated"));
  ASSERT_EQ(rotated.size(), 1u) << Marker("stuck");
  const WalkPicture* turned = nullptr;
  for (const WalkPicture& picture : kWalkPictures) {
    if (fs::path(rotated.front()).filename() == picture.name) turned = &picture;
  }
  ASSERT_NE(turned, nullptr) << rotated.front();
  const std::string saved = (Trash() / "files" / turned->name).string();
  EXPECT_EQ(command_output("identify -format '%w %h %x %U' '" + saved + "'"),
            std::to_string(kWalkPictureHeight) + " " + std::to_string(kWalkPictureWidth) + " 300 PixelsPerInch");
  const int markerX = kWalkPictureHeight - 1 - (kWalkMarkerTop + kWalkMarkerBottom) / 2;
  const int markerY = (kWalkMarkerLeft + kWalkMarkerRight) / 2;
  EXPECT_EQ(command_output("convert '" + saved + "' -format '%[fx:int(255*p{" + std::to_string(markerX) + "," +
                           std::to_string(markerY) + "}.r/64)] %[fx:int(255*p{" + std::to_string(markerX) + "," +
                           std::to_string(markerY) + "}.g/64)] %[fx:int(255*p{" + std::to_string(markerX) + "," +
                           std::to_string(markerY) + "}.b/64)]' info:"),
            std::to_string(turned->red / 64) + " " + std::to_string(turned->green / 64) + " " +
                std::to_string(turned->blue / 64));
  EXPECT_EQ(Marker("turned tile"), "top-right\n");

  // The display modes chosen from the tool bar's popup, the panel narrower than the pictures:
  // "fit width" shows a page as imported across the panel's width, scaled down with its marker;
  // "one-to-one" shows it at its own size, and the turned page at its own size too.
  std::map<std::string, ShownView> views;
  for (const std::string& line : Lines(Marker("views"))) {
    std::istringstream in(line);
    std::string name, word;
    ShownView view;
    in >> name >> word >> view.panel.left >> view.panel.top >> view.panel.right >> view.panel.bottom >> word >>
        view.view.left >> view.view.top >> view.view.right >> view.view.bottom >> word >> view.markerWidth >>
        view.markerHeight;
    views[name] = view;
  }
  ASSERT_EQ(views.size(), 3u) << Marker("views") << Marker("stuck");
  const ShownView& fitWidth = views["fit_width"];
  const int panelWidth = fitWidth.panel.right - fitWidth.panel.left;
  ASSERT_LT(panelWidth, kWalkPictureWidth) << Marker("views");
  EXPECT_LE(std::abs(fitWidth.view.left - fitWidth.panel.left), 1) << Marker("views");
  EXPECT_LE(std::abs(fitWidth.view.right - fitWidth.panel.right), 1) << Marker("views");
  const int markerWidth = kWalkMarkerRight - kWalkMarkerLeft, markerHeight = kWalkMarkerBottom - kWalkMarkerTop;
  EXPECT_NEAR(fitWidth.markerWidth, markerWidth * panelWidth / kWalkPictureWidth, 4) << Marker("views");
  EXPECT_NEAR(fitWidth.markerHeight, markerHeight * panelWidth / kWalkPictureWidth, 4) << Marker("views");
  struct OwnSize {
    const char* view;
    int width, height, markerWidth, markerHeight;  // a marker height of 0: cut off by the panel
    int tolerance;
  } ownSizes[] = {
      // Larger than the panel both ways, the page is painted edge to edge.
      {"one_to_one", kWalkPictureWidth, kWalkPictureHeight, markerWidth, markerHeight, 2},
      // Narrower than the panel, the turned page is painted inside the view's shadow frame; taller,
      // its top with the marker reaches above the panel.
      {"turned_one_to_one", kWalkPictureHeight, kWalkPictureWidth, markerHeight, 0, 12},
  };
  for (const OwnSize& own : ownSizes) {
    SCOPED_TRACE(own.view);
    const ShownView& shown = views[own.view];
    EXPECT_EQ(shown.view.right - shown.view.left, own.width) << Marker("views");
    EXPECT_EQ(shown.view.bottom - shown.view.top, own.height) << Marker("views");
    EXPECT_NEAR(shown.markerWidth, own.markerWidth, own.tolerance) << Marker("views");
    if (own.markerHeight > 0) {
      EXPECT_NEAR(shown.markerHeight, own.markerHeight, own.tolerance) << Marker("views");
    }
  }
}

}  // namespace
