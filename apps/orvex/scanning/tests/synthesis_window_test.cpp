// The scan-mode options window: each page's initial state from SCAN_OPTIONS and what its controls
// change, shown over the camera control.
#include <dui/basic_controls.h>

#include <QTimer>

#include "camera_host_fixture.h"
#include "scanning/synthesis_window.h"

namespace scanning_test {
namespace {

class ScanOptionsWindow : public CameraHost {
 protected:
  void SetUp() override {
    CameraHost::SetUp();
    ScanMode = 0;
    // Starts at 1 so that a test can see a click on a paper type or an orientation put it back to
    // 0.
    SynthesisSide = 1;
    Attach(false);
    control->SendMessage(dui::WM_SIZE);
  }
  void TearDown() override {
    // The options window was made with the host window as its parent, so it goes before the base
    // class tears the host down.
    options.reset();
    ScanMode = 0;
    CameraHost::TearDown();
  }

  // The window for a scan style, open but not modal, so the test works its controls.
  void Open(int style, int multiTargetAllowed = 1) {
    // Set before the window is built, as the style decides the page: 2 shows the single page, 1
    // the book page and 4 the synthesis page.
    CurrentScanStyle = style;
    options = std::make_unique<CSynthesisWindow>(QStringLiteral("SynthesisDialog.xml"), window.get());
    options->SetMultiTargetAllowed(multiTargetAllowed);
    // Answers the finger hint without a dialog: it counts the call and hands back
    // tickDontShowAgain as the state of the check box.
    options->SetFingerHintPrompt([this](HWND, int* checked) {
      ++hintsShown;
      *checked = tickDontShowAgain;
    });
    ASSERT_NE(options->Create(control->GetHWND(), QStringLiteral("合成格式选择"), dui::UI_WNDSTYLE_DIALOG,
                              dui::WS_EX_TOPMOST),
              nullptr)
        << options->GetSkinError().toStdString();
    // A test may call Open several times. Without this reset the flag left by the previous window
    // would end the wait below at once. The notifier is added before the window is shown, so that
    // the message is not missed.
    initialised.seen = false;
    options->GetPaintManager().AddNotifier(&initialised);
    options->CenterWindow();
    options->ShowWindow(true, false);
    ASSERT_TRUE(startup_test::WaitUntil([this] { return initialised.seen; }));
  }
  dui::CControlUI* Find(const char16_t* name) const {
    return options->GetPaintManager().FindControl(QString::fromUtf16(name));
  }
  dui::COptionUI* Option(const char16_t* name) const { return dynamic_cast<dui::COptionUI*>(Find(name)); }
  // A control that is missing, or is not an option, reads as not selected instead of being
  // dereferenced.
  bool Selected(const char16_t* name) const { return Option(name) && Option(name)->IsSelected(); }
  bool Enabled(const char16_t* name) const { return Find(name) && Find(name)->IsEnabled(); }
  bool Visible(const char16_t* name) const { return Find(name) && Find(name)->IsVisible(); }
  void Click(const char16_t* name) const {
    // A failed ASSERT returns from Click alone, which keeps the null control from being activated;
    // the test body then carries on.
    ASSERT_NE(Find(name), nullptr) << QString::fromUtf16(name).toStdString();
    Find(name)->Activate();
  }
  void Screenshot(const QString& name) {
    // The condition never holds, so the wait uses up its whole limit of 100 and gives the window
    // time to paint before the picture is taken.
    startup_test::WaitUntil([] { return false; }, 100);
    startup_test::SaveScreenshot(options->GetPaintManager(), name, QStringLiteral("scanning"));
  }

  // Tells when the window has set its controls up.
  struct WindowInitSeen : dui::INotifyUI {
    bool seen = false;
    void Notify(dui::TNotifyUI& msg) override {
      // Stays true once set, whatever messages follow.
      seen = seen || msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT);
    }
  };

  // Declared before the window so that it is destroyed after it: the paint manager has been given
  // a pointer to this notifier.
  WindowInitSeen initialised;
  std::unique_ptr<CSynthesisWindow> options;
  int hintsShown = 0;
  int tickDontShowAgain = 0;
};

TEST_F(ScanOptionsWindow, SinglePageShowsTheOptionsAndHandsMultiTargetToTheCamera) {
  // Set before Open, because the page takes its initial state from SCAN_OPTIONS.
  SCAN_OPTIONS.bRoundedCorner = 1;
  Open(2);
  EXPECT_TRUE(Visible(u"SinglePageSetLayout"));
  EXPECT_FALSE(Visible(u"MulPageSetLayout"));
  EXPECT_FALSE(Visible(u"SynthPageSetLayout"));
  EXPECT_TRUE(Selected(u"SingleCredentialsRounded"));
  EXPECT_FALSE(Selected(u"SingleMultiTarget"));
  EXPECT_TRUE(Enabled(u"SingleMultiTarget"));
  EXPECT_TRUE(Selected(u"SinglePageEdgeOptimization"));
  EXPECT_FALSE(Selected(u"SinglePageFilling"));
  Screenshot(QStringLiteral("options_single_page"));

  // Drops the calls made while opening, so the list checked below holds only what the click sent.
  engine->ClearCalls();
  Click(u"SingleMultiTarget");
  EXPECT_EQ(SCAN_OPTIONS.bMultiTarget, 1);
  EXPECT_EQ(engine->CallsOf({"TAVO_SetMultiPage"}), (std::vector<std::string>{"TAVO_SetMultiPage(1)"}));
  // Each click flips its option: rounded corners and edge optimisation go from 1 to 0, page
  // filling from 0 to 1.
  Click(u"SingleCredentialsRounded");
  Click(u"SinglePageEdgeOptimization");
  Click(u"SinglePageFilling");
  Click(u"SingleAutoRotate");
  EXPECT_EQ(SCAN_OPTIONS.bRoundedCorner, 0);
  EXPECT_EQ(SCAN_OPTIONS.bEdgeOptimize, 0);
  EXPECT_EQ(SCAN_OPTIONS.bPageFilling, 1);
  EXPECT_EQ(SCAN_OPTIONS.bAutoRotate, 1);
}

TEST_F(ScanOptionsWindow, MultiTargetIsOffWhileReScanningOrNamingByBarcode) {
  SCAN_OPTIONS.bMultiTarget = 1;
  struct Case {
    int scanMode;
    int allowed;
    bool offered;
  };
  // Either a scan mode of 1 or a disallowed multi-target is enough to withhold the option; only
  // the last case, 0 and 1, offers it.
  for (const Case& c : {Case{1, 1, false}, Case{0, 0, false}, Case{0, 1, true}}) {
    ScanMode = c.scanMode;
    Open(2, c.allowed);
    EXPECT_EQ(Selected(u"SingleMultiTarget"), c.offered) << c.scanMode << c.allowed;
    EXPECT_EQ(Enabled(u"SingleMultiTarget"), c.offered) << c.scanMode << c.allowed;
    EXPECT_EQ(SCAN_OPTIONS.bMultiTarget, 1) << "the option itself is kept";
    // Destroys this window before the next pass builds another.
    options.reset();
  }
}

TEST_F(ScanOptionsWindow, BookPageFingersAndSplit) {
  Open(1);
  EXPECT_TRUE(Visible(u"MulPageSetLayout"));
  EXPECT_FALSE(Visible(u"SinglePageSetLayout"));
  EXPECT_TRUE(Selected(u"MulRemoveFinger"));
  EXPECT_TRUE(Selected(u"RemoveFinger"));
  EXPECT_FALSE(Selected(u"RemoveNoFinger"));
  EXPECT_TRUE(Selected(u"MulPageBreak"));
  EXPECT_TRUE(Selected(u"MulPageSmartCutPositive1"));
  EXPECT_TRUE(Selected(u"MulPageEdgeOptimization"));
  Screenshot(QStringLiteral("options_book"));

  // Bare fingers: the hint once, never again after "do not show again".
  Click(u"RemoveNoFinger");
  EXPECT_EQ(SCAN_OPTIONS.nFingerRemove, 3);
  EXPECT_EQ(hintsShown, 1);
  // The first prompt was answered with 0, so the next click on bare fingers asks again. That one
  // is answered with 1, which clears bFingerHint, and the third click leaves the count at 2.
  tickDontShowAgain = 1;
  Click(u"RemoveFinger");
  EXPECT_EQ(SCAN_OPTIONS.nFingerRemove, 1);
  Click(u"RemoveNoFinger");
  EXPECT_EQ(hintsShown, 2);
  EXPECT_EQ(SCAN_OPTIONS.bFingerHint, 0);
  Click(u"RemoveFinger");
  Click(u"RemoveNoFinger");
  EXPECT_EQ(hintsShown, 2);

  // Switching finger removal off stores 0 and forgets the kind: bare fingers (3) was chosen
  // before, yet switching it on again gives 1.
  Click(u"MulRemoveFinger");
  EXPECT_EQ(SCAN_OPTIONS.nFingerRemove, 0);
  EXPECT_FALSE(Enabled(u"RemoveFinger"));
  EXPECT_FALSE(Selected(u"RemoveNoFinger"));
  Click(u"MulRemoveFinger");
  EXPECT_EQ(SCAN_OPTIONS.nFingerRemove, 1);
  EXPECT_TRUE(Selected(u"RemoveFinger"));

  // The page order, unlike the finger choice, survives being switched off: nPageSplit goes from 2
  // to 0 and back to 2.
  Click(u"MulPageSmartCutReverse1");
  EXPECT_EQ(SCAN_OPTIONS.nPageSplit, 2);
  Click(u"MulPageBreak");
  EXPECT_EQ(SCAN_OPTIONS.nPageSplit, 0);
  EXPECT_FALSE(Enabled(u"MulPageSmartCutPositive1"));
  Click(u"MulPageBreak");
  EXPECT_EQ(SCAN_OPTIONS.nPageSplit, 2) << "the order chosen before stays";
  Click(u"MulPageSmartCutPositive1");
  EXPECT_EQ(SCAN_OPTIONS.nPageSplit, 1);
}

TEST_F(ScanOptionsWindow, BookPageFromStoredOptions) {
  // The stored values 3 and 0 must show as bare fingers chosen and the split off, with its order
  // options disabled.
  SCAN_OPTIONS.nFingerRemove = 3;
  SCAN_OPTIONS.nPageSplit = 0;
  Open(1);
  EXPECT_TRUE(Selected(u"RemoveNoFinger"));
  EXPECT_FALSE(Selected(u"MulPageBreak"));
  EXPECT_FALSE(Enabled(u"MulPageSmartCutReverse1"));
  // Turning the split on with no order chosen picks the forward order.
  Click(u"MulPageBreak");
  EXPECT_TRUE(Selected(u"MulPageSmartCutPositive1"));
  EXPECT_EQ(SCAN_OPTIONS.nPageSplit, 1);
}

TEST_F(ScanOptionsWindow, SynthesisPaperAndOrientationRestartThePair) {
  // Each orientation is shown by two options that are selected together: 1 selects Hor1 and Hor3,
  // 0 selects Ver1 and Ver3.
  SCAN_OPTIONS.nSynthOrientation = 1;
  Open(4);
  EXPECT_TRUE(Visible(u"SynthPageSetLayout"));
  EXPECT_TRUE(Selected(u"PaperTypeA4"));
  EXPECT_TRUE(Selected(u"SynOrienHor1"));
  EXPECT_TRUE(Selected(u"SynOrienHor3"));
  EXPECT_FALSE(Selected(u"SynOrienVer1"));
  Screenshot(QStringLiteral("options_front_and_back"));

  Click(u"PaperTypeA3");
  EXPECT_EQ(SCAN_OPTIONS.nPaperType, 1);
  EXPECT_EQ(SynthesisSide, 0);
  EXPECT_FALSE(Selected(u"PaperTypeA4"));
  // The paper click has already put the side back to 0. Setting it to 1 again lets the next check
  // prove that the orientation click resets it too.
  SynthesisSide = 1;
  Click(u"SynOrienVer3");
  EXPECT_EQ(SCAN_OPTIONS.nSynthOrientation, 0);
  EXPECT_EQ(SynthesisSide, 0);
  EXPECT_TRUE(Selected(u"SynOrienVer1"));
  EXPECT_TRUE(Selected(u"SynOrienVer3"));
  EXPECT_FALSE(Selected(u"SynOrienHor1"));
  Click(u"SynCredentialsRounded");
  EXPECT_EQ(SCAN_OPTIONS.bRoundedCorner, 1);
}

TEST_F(ScanOptionsWindow, RunModallyThenTheSinglePageHandsMultiTargetOn) {
  CurrentScanStyle = 2;
  SCAN_OPTIONS.bMultiTarget = 1;
  // Points to the open window while RunSynthesisWindow is in its modal loop and is null again once
  // that returns. The timer reads it to find the window.
  CSynthesisWindow* current = nullptr;
  bool seenOpen = false;
  // Closes the window from inside its modal loop, once it is there.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    // A tick that comes before the window exists does nothing; the timer repeats, so a later one
    // closes it.
    if (!current) return;
    seenOpen = true;
    // Stopped before the button is pressed, so that no further tick tries to close the window
    // again.
    closer.stop();
    current->GetPaintManager().FindControl(QStringLiteral("closebtn"))->Activate();
  });
  closer.start(50);
  // No control but the close button is pressed below, so the one call expected comes from running
  // the window with bMultiTarget at 1.
  engine->ClearCalls();
  RunSynthesisWindow(*window, 1, current);
  EXPECT_TRUE(seenOpen);
  EXPECT_EQ(current, nullptr);
  EXPECT_EQ(engine->CallsOf({"TAVO_SetMultiPage"}), (std::vector<std::string>{"TAVO_SetMultiPage(1)"}));
}

}  // namespace
}  // namespace scanning_test
