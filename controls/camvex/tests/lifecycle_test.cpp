// Creation, start-up and shut-down of the engine, and the setters that only store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine_setup.h"

namespace camvex::testing {
namespace {

using QC = CDLL_CamvexImp;

TEST(Lifecycle, ReleaseDeletesAndClearsThePointer) {
  // Realease takes its pointer by reference, so the caller's own variable can be read back
  // afterwards. A null pointer goes in and stays null.
  CDLL_CamvexImp* nothing = nullptr;
  CDLL_CamvexImp::Realease(nothing);
  EXPECT_EQ(nothing, nullptr);
  CDLL_CamvexImp* engine = CDLL_CamvexImp::CreateInstance();
  ASSERT_NE(engine, nullptr);
  // This engine was created but never started, so the shut-down is tried here without a matching
  // TAVO_Initialize.
  engine->TAVO_Deinitialize();
  CDLL_CamvexImp::Realease(engine);
  EXPECT_EQ(engine, nullptr);
}

TEST(Lifecycle, SecondStartUpIsRefusedAndAStoppedEngineStartsAgain) {
  EngineSetup setup(kAllSizesScript);
  ASSERT_EQ(setup.initialise_result(), QC::QC_ERR_NONE);
  const std::u16string log = (setup.folder() / "again.log").u16string();
  EXPECT_EQ(setup.engine().TAVO_Initialize(log.c_str()), QC::QC_ERR_ALREADY_INITIALIZED);
  // The refused second start must not touch the path it was given, so no again.log may appear. The
  // same path is accepted further down, once the engine has been stopped.
  EXPECT_FALSE(std::filesystem::exists(setup.folder() / "again.log"));

  setup.engine().TAVO_Deinitialize();
  EXPECT_EQ(setup.engine().TAVO_SetAngle(90), QC::QC_ERR_NOT_INITIALIZED);
  EXPECT_EQ(setup.engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NOT_INITIALIZED);
  ASSERT_EQ(setup.engine().TAVO_Initialize(log.c_str()), QC::QC_ERR_NONE);
  EXPECT_EQ(setup.engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NONE);
  // A success code alone would not show that the restarted engine works, so frames have to reach
  // the host again.
  EXPECT_TRUE(wait_for_frames(setup.host(), 3));
  EXPECT_EQ(setup.engine().TAVO_CloseDevice(0), QC::QC_ERR_NONE);
}

TEST(Lifecycle, SettersStoreWhatTheyAreGiven) {
  // This engine is never initialised. The setters must work all the same, while
  // TAVO_SetProcessType at the end still refuses.
  CDLL_Camvex engine;
  const int params[6] = {1, 2, 3, 4, 5, 6};
  int copy[6] = {};
  engine.TAVO_SetAutoGrabParams(params);
  // This compares addresses, not values: the getter returns the buffer it was handed. The next
  // line compares the six numbers.
  EXPECT_EQ(engine.TAVO_GetAutoGrabParams(copy), copy);
  EXPECT_EQ(std::vector<int>(copy, copy + 6), std::vector<int>(params, params + 6));
  EXPECT_EQ(engine.TAVO_SetDualPageOverlay(3), 3);
  EXPECT_EQ(engine.TAVO_PausePreview(true), 0);
  EXPECT_EQ(engine.TAVO_SetMultiPage(1), 1);
  engine.TAVO_SetDeviceNames(nullptr, nullptr);
  engine.TAVO_Free(nullptr);
  EXPECT_FALSE(engine.TAVO_HasPendingFrames());
  EXPECT_EQ(engine.TAVO_SetProcessType(1), QC::QC_ERR_NOT_INITIALIZED);
}

// Run by its own ctest entry, with a fontconfig that knows no fonts.
TEST(LifecycleWithoutFont, StartUpFailsAndLeavesNothingBehind) {
  if (!std::getenv("CAMVEX_TEST_WITHOUT_FONT")) GTEST_SKIP() << "needs a fontconfig without fonts";
  // The process id in the folder name keeps test processes that run at the same time apart.
  const auto folder = std::filesystem::temp_directory_path() / ("camvex-nofont-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  CDLL_CamvexImp* engine = CDLL_CamvexImp::CreateInstance();
  const std::u16string log = (folder / "camvex.log").u16string();
  EXPECT_EQ(engine->TAVO_Initialize(log.c_str()), QC::QC_ERR_MSYH_FONT_PACKAGE_NOT_EXIST);
  // A start that fails over the font must leave no log file, and the engine must still count as
  // not initialised.
  EXPECT_FALSE(std::filesystem::exists(folder / "camvex.log"));
  EXPECT_EQ(engine->TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NOT_INITIALIZED);
  CDLL_CamvexImp::Realease(engine);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace camvex::testing
