// The progress dialogs with a recording owner: which step each mode runs and where, the wait
// tip and progress text, closing, and the open-dialog count.
#include <gtest/gtest.h>
#include <test_support/temporary_folder.h>

#include <QTimer>
#include <atomic>
#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <utility>
#include <vector>

#include <dui/dui.h>
#include <dui/find_control.h>
#include <win/messages.h>
#include <win/thread.h>

#include "batch_processing.h"
#include "image_files.h"
#include "imageviews/dlg_aux_process_save.h"
#include "imageviews/dlg_change_one_modal.h"
#include "page_list.h"
#include "program_messages.h"
#include "window_test_support.h"

namespace {

using startup_test::SaveScreenshot;
using startup_test::WaitUntil;
using Dialog = IAuxProcessOwner::Dialog;

// These tests run the progress dialogs modally or modelessly on one skin and watch what they ask
// of their owner. A dialog's mode is set before its window is created, and for some modes it then
// fetches a step from the owner, runs it on a worker thread and closes itself with result 0. Modes
// without a step stay open until the close button ends them with result 2. The tests also cover
// the refusal to close during a step, destruction during a step, progress messages, and two
// globals: the page list and the batch counter.
const QString kSkin = QStringLiteral("DlgChangeOneModal.xml");

// Records which steps were asked for and which thread ran them. The fields written inside a step
// are atomic because the worker writes them while the test thread may read them.
class RecordingOwner : public IAuxProcessOwner {
 public:
  std::vector<std::pair<Dialog, int>> asked;
  std::atomic<win::ThreadId> step_thread{0};
  std::atomic<int> steps_run{0};
  std::function<void()> step_body;
  int selected = -1;

  // Asking is recorded here at once, but running is counted only when the returned function is
  // called, so a test can tell the two apart. The function captures this, so the owner must
  // outlive the dialog; the tests declare the owner first for that reason.
  std::function<void()> GetAuxProcessStep(Dialog dialog, int mode) override {
    asked.emplace_back(dialog, mode);
    return [this] {
      step_thread = win::current_thread_id();
      ++steps_run;
      if (step_body) step_body();
    };
  }
  int GetSelectedPageIndex() override { return selected; }
};

dui::CControlUI* find(AuxProgressDialog& dialog, const char16_t* name) {
  return dialog.GetPaintManager().FindControl(QString::fromUtf16(name));
}

// Sends the click as a notification through the paint manager, without real mouse input. Does
// nothing if the skin has no close button.
void click_close(AuxProgressDialog& dialog) {
  if (auto* close = find(dialog, u"closebtn")) dialog.GetPaintManager().SendNotify(close, QStringLiteral("click"));
}

bool create(AuxProgressDialog& dialog) {
  return dialog.Create(nullptr, QString(), dui::UI_WNDSTYLE_DIALOG, 0) != nullptr;
}

// Runs the dialog modally; a dialog still open after wait_ms is closed with its close button.
int run_modal(AuxProgressDialog& dialog, int wait_ms) {
  // -100 cannot be mistaken for the results 0 and 2 that the tests compare with.
  if (!create(dialog)) return -100;
  dialog.CenterWindow();
  QTimer::singleShot(wait_ms, [&dialog] { click_close(dialog); });
  return static_cast<int>(dialog.ShowModal());
}

class ProgressDialogs : public ::testing::Test {
 protected:
  // The page list is global, so a page added by one test would otherwise be seen by the next.
  void TearDown() override { g_vecImageUnits.clear(); }
};

TEST_F(ProgressDialogs, SaveModesRunTheirStepOnTheDialogsThreadAndCloseThemselves) {
  // A page whose conversion must keep the base file's resolution.
  test_support::TemporaryFolder folder;
  const auto base = folder / "base.jpg";
  const auto shown = folder / "shown.jpg";
  for (const auto& file : {base, shown})
    ASSERT_TRUE(cv::imwrite(file.string(), cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3))));
  // The base file gets 300 and the shown file 96, so the shown file's resolution tells whether a
  // conversion took it over from the base.
  ASSERT_TRUE(SetMyExifInfo(base, 300));
  ImageUnitCells page;
  page.basePath = base.u16string();
  page.filePath = shown.u16string();
  g_vecImageUnits.append(page);

  // Modes 0, 13, 14 and 16 are left out: they run no step and need the close button.
  const std::vector<int> with_step{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15};
  for (int mode = 0; mode <= 16; ++mode) {
    RecordingOwner owner;
    owner.selected = 0;
    // Set again for each mode, because a colour mode before it will have left 300 in the file.
    ASSERT_TRUE(SetMyExifInfo(shown, 96));
    CDlgAuxProcessSave dialog(kSkin, &owner);
    dialog.SetProcessMode(mode);
    const bool has_step = std::find(with_step.begin(), with_step.end(), mode) != with_step.end();
    // With a step, the long wait is only an upper limit, since the dialog should close itself well
    // before. Without one, the click after 500 ms is what ends the modal loop.
    const int result = run_modal(dialog, has_step ? 20000 : 500);
    SCOPED_TRACE(mode);
    EXPECT_EQ(result, has_step ? 0 : 2);
    EXPECT_EQ(owner.steps_run.load(), has_step ? 1 : 0);
    if (has_step) {
      ASSERT_EQ(owner.asked.size(), 1u);
      EXPECT_EQ(owner.asked[0], std::make_pair(Dialog::save, mode));
      // The step must run on a thread other than the one running the modal loop, or the window
      // would freeze during the work.
      EXPECT_NE(owner.step_thread.load(), win::current_thread_id());
      EXPECT_EQ(dialog.GetRunningFlag(), 0);
    }
    // Modes 3 to 7 and 10 carry the base resolution over: mode 4 ends at 300, while mode 1 leaves
    // the file at 96.
    const bool colour_mode = (mode >= 3 && mode <= 7) || mode == 10;
    int dpi = 0;
    ASSERT_TRUE(GetMyExifInfo(shown, &dpi));
    EXPECT_EQ(dpi, colour_mode ? 300 : 96);
  }
}

TEST_F(ProgressDialogs, PreviewRunsOnlyTheEdgeModesAndChangeOneModalClosesAtOnce) {
  for (int mode : {0, 1, 2, 3, 4}) {
    RecordingOwner owner;
    CDlgAuxProcessPreview dialog(kSkin, &owner);
    dialog.SetProcessMode(mode);
    SCOPED_TRACE(mode);
    // Mode 3 is left to the owner, so like 0 and 4 it runs no step and waits for the close button.
    const bool has_step = mode == 1 || mode == 2;
    EXPECT_EQ(run_modal(dialog, has_step ? 20000 : 500), has_step ? 0 : 2);
    EXPECT_EQ(owner.steps_run.load(), has_step ? 1 : 0);
    if (has_step) {
      EXPECT_EQ(owner.asked.at(0), std::make_pair(Dialog::preview, mode));
    }
  }
  RecordingOwner owner;
  // Needs no mode and asks the owner for nothing, yet closes with 0 instead of waiting for the
  // button.
  CDlgChangeOneModal change_one(kSkin, &owner);
  EXPECT_EQ(run_modal(change_one, 20000), 0);
  EXPECT_TRUE(owner.asked.empty());
}

// A colour mode with no page to convert ends its step early and still closes.
TEST_F(ProgressDialogs, ColourModeWithoutPageConvertsNothingAndCloses) {
  // The selected index stays -1 and the page list is empty, so there is nothing to convert.
  RecordingOwner owner;
  CDlgAuxProcessSave dialog(kSkin, &owner);
  dialog.SetProcessMode(4);
  EXPECT_EQ(run_modal(dialog, 20000), 0);
  EXPECT_EQ(owner.steps_run.load(), 0);
}

TEST_F(ProgressDialogs, CloseButtonIsRefusedWhileAStepRuns) {
  RecordingOwner owner;
  std::atomic<bool> release{false};
  // Holds the worker until the test lets go, so the step is certain to be running when the button
  // is clicked.
  owner.step_body = [&] {
    while (!release.load()) win::sleep_ms(5);
  };
  CDlgAuxProcessPreview dialog(kSkin, &owner);
  dialog.SetProcessMode(1);
  ASSERT_TRUE(create(dialog));
  // Both timers fire inside the modal loop. The click comes while the step is held, and the
  // release follows 200 ms later; had the click been accepted, the result would be 2 instead of 0.
  QTimer::singleShot(200, [&] {
    EXPECT_TRUE(dialog.IsStepRunning());
    click_close(dialog);
    QTimer::singleShot(200, [&] { release = true; });
  });
  EXPECT_EQ(dialog.ShowModal(), 0u) << "closed by its worker, not by the close button";
}

// The destructor waits for the step while messages flow, so a step reaching the UI thread ends.
TEST_F(ProgressDialogs, DestroyingTheDialogWaitsForItsStep) {
  RecordingOwner owner;
  std::atomic<bool> reached_ui{false};
  owner.step_body = [&] {
    win::sleep_ms(100);
    dui::RunOnUiThread([&] { reached_ui = true; });
  };
  auto dialog = std::make_unique<CDlgAuxProcessPreview>(kSkin, &owner);
  dialog->SetProcessMode(2);
  ASSERT_TRUE(create(*dialog));
  dialog->ShowWindow();
  // Without this wait the dialog could be destroyed before its step began, and the test would
  // prove nothing.
  ASSERT_TRUE(WaitUntil([&] { return dialog->IsStepRunning(); }));
  // By the time this returns, the step and its call to the UI thread must both have finished, so
  // the checks below need no further waiting.
  dialog.reset();
  EXPECT_TRUE(reached_ui.load());
  EXPECT_EQ(owner.steps_run.load(), 1);
}

TEST_F(ProgressDialogs, ModeThreeShowsTheWaitTipAndTheProgress) {
  CDlgAuxProcessPreview dialog(kSkin, nullptr);
  dialog.SetProcessMode(CDlgAuxProcessPreview::kOwnerWorksMode);
  // Requested before the window exists, so the dialog has to remember it and apply it later; the
  // wait below allows for that.
  dialog.SetRingVisible(false);
  ASSERT_TRUE(create(dialog));
  dialog.ShowWindow();
  auto* tip = find(dialog, u"process_tip");
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->GetText(), QStringLiteral("请稍候..."));
  EXPECT_TRUE(find(dialog, u"Change_One")->IsVisible());
  EXPECT_TRUE(WaitUntil([&] { return !find(dialog, u"ring")->IsVisible(); }));

  struct Case {
    WPARAM total;
    LPARAM done;
    const char16_t* text;
  };
  // The total travels in the first message parameter and the done count in the second. 3 of 10
  // shows as "3/10", while a done count equal to the total or beyond it, such as 12 of 10, shows
  // the importing text.
  const Case cases[] = {
      {10, 3, u"3/10"}, {10, 10, u"导入中，请稍候..."}, {10, 12, u"导入中，请稍候..."}, {1, 0, u"0/1"}};
  for (const auto& c : cases) {
    win::send_message(dialog.GetHWND(), kMsgProgress, c.total, c.done);
    EXPECT_EQ(tip->GetText(), QString::fromUtf16(c.text));
  }
  dialog.Close(dui::IDOK);
  EXPECT_TRUE(WaitUntil([&] { return !win::is_window(dialog.GetHWND()); }));
}

TEST_F(ProgressDialogs, EveryOpenDialogKeepsTheBatchFlag) {
  // The flag is a counter, so the checks are relative to its starting value. Construction alone
  // adds one, without a window: two dialogs give before + 2, and destroying the inner one leaves
  // the outer one's share.
  const int before = g_bBatchProcessing.load();
  {
    CDlgAuxProcessPreview outer(kSkin, nullptr);
    EXPECT_TRUE(is_batch_processing());
    {
      CDlgAuxProcessSave inner(kSkin, nullptr);
      EXPECT_EQ(g_bBatchProcessing.load(), before + 2);
    }
    EXPECT_TRUE(is_batch_processing()) << "the outer dialog is still open";
  }
  EXPECT_EQ(g_bBatchProcessing.load(), before);
}

// Every control name the dialogs look up, with the class they use it as.
TEST_F(ProgressDialogs, SkinHoldsEveryControlTheCodeLooksUp) {
  CDlgAuxProcessPreview dialog(kSkin, nullptr);
  ASSERT_TRUE(create(dialog)) << dialog.GetSkinError().toStdString();
  const auto& manager = dialog.GetPaintManager();
  // The typed lookup also fails when a control exists under that name but has another class.
  EXPECT_NE(dui::FindControlAs<dui::CLabelUI>(manager, u"process_tip"), nullptr);
  EXPECT_NE(dui::FindControlAs<dui::CControlUI>(manager, u"Change_One"), nullptr);
  EXPECT_NE(dui::FindControlAs<dui::CGifAnimUI>(manager, u"ring"), nullptr);
  EXPECT_NE(dui::FindControlAs<dui::CButtonUI>(manager, u"closebtn"), nullptr);
  dialog.Close(dui::IDOK);
  WaitUntil([&] { return !win::is_window(dialog.GetHWND()); });
}

TEST_F(ProgressDialogs, BusyWindowScreenshots) {
  CDlgAuxProcessPreview dialog(kSkin, nullptr);
  dialog.SetProcessMode(CDlgAuxProcessPreview::kOwnerWorksMode);
  ASSERT_TRUE(create(dialog));
  dialog.CenterWindow();
  dialog.ShowWindow();
  SaveScreenshot(dialog, QStringLiteral("busy_dialog_wait"), QStringLiteral("pagelist"));
  win::send_message(dialog.GetHWND(), kMsgProgress, 200, 57);
  SaveScreenshot(dialog, QStringLiteral("busy_dialog_progress"), QStringLiteral("pagelist"));
  dialog.FullScreen();
  // The condition never holds, so this simply lets messages flow for 200 ms and gives the
  // full-screen layout time to settle before the picture is taken.
  WaitUntil([] { return false; }, 200);
  SaveScreenshot(dialog, QStringLiteral("busy_window_full_screen"), QStringLiteral("pagelist"));
  dialog.Close(dui::IDOK);
  WaitUntil([&] { return !win::is_window(dialog.GetHWND()); });
}

}  // namespace
