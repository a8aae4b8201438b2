// The auxiliary processing mode with a recording host: what stops the entry, the panes of a
// spread and a sheet, the tools disabled on entry and given back on leaving, and the edge parts.
#include "imageviews/aux_process_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "foundation/page_list.h"

namespace {

// These tests drive AuxProcessMode through Enter, ChooseEdgePart, DeleteChosenPart and Exit, with
// a recording host in place of the real windows. The mode reads the page indexes from the host and
// the page itself from the shared PageList, then answers with calls that the host stores. Calls
// whose order matters go into one event list, while enabled and selected states go into maps that
// keep the last value per control name. Control names are narrowed one character at a time, which
// suits the plain ASCII names used here.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

class RecordingHost : public IAuxProcessHost {
 public:
  int SelectedPage() override { return selected; }
  int CurrentPage() override { return current; }
  void ShowMessage(const char16_t* text) override { messages.push_back(text); }
  void PrepareEdgeView() override { events.push_back("prepare"); }
  void StartPanelTimer() override { events.push_back("timer"); }
  void ShowAuxPane(const char16_t* pane) override {
    visible[Narrow(pane)] = true;
    events.push_back("pane " + Narrow(pane));
  }
  void HideAuxPanes() override {
    visible.clear();
    events.push_back("hide panes");
  }
  // There is no edge view in these tests, so every path run here has to cope with a null view.
  ImageControlEx3* EdgeView() override { return nullptr; }
  // A name that was never shown reads as hidden, because the map lookup inserts false for it.
  bool IsVisible(const char16_t* name) override { return visible[Narrow(name)]; }
  // The parameter hides the map of the same name, so the map has to be reached through this.
  void SetEnabled(const char16_t* name, bool enabled) override { this->enabled[Narrow(name)] = enabled; }
  void SetSelected(const char16_t* name, bool selected) override { this->selected_[Narrow(name)] = selected; }
  void EnableColorButtons(bool enable) override { colourButtons = enable; }
  void ShowDisplayModeButton() override { events.push_back("display buttons"); }
  void SetAuxColourState(int mode) override { colourState = mode; }

  int selected = 0;
  int current = 0;
  std::vector<std::u16string> messages;
  std::vector<std::string> events;
  std::map<std::string, bool> visible;
  std::map<std::string, bool> enabled;
  std::map<std::string, bool> selected_;
  // Starts true, and colourState starts at -1, so that a later false or a page's colour mode can
  // only come from a call by the mode.
  bool colourButtons = true;
  int colourState = -1;
};

// Controls that entry must disable and leaving must enable. The five PicIntensity buttons and
// t2_arrow are checked apart from this list in ExpectTools.
const std::vector<std::string> kTools = {"auxProcess",
                                         "batch_modal",
                                         "batch_flip",
                                         "batch_procut",
                                         "batch_delete",
                                         "batch_standard",
                                         "batch_FillHole",
                                         "batch_rename",
                                         "batch_HueContrast",
                                         "batch_Print",
                                         "pdf_quick",
                                         "pdf_double",
                                         "batch_ocr",
                                         "batch_ocr_excel",
                                         "batch_EraseHandwritten",
                                         "batch_TIFF",
                                         "batch_PNG",
                                         "batch_BMP",
                                         "AddFile",
                                         "QuickOcr",
                                         "ProcessMode",
                                         "t4_lr",
                                         "t4_ud",
                                         "t4_121",
                                         "t2_rect",
                                         "t2_cut",
                                         "t2_Rotate",
                                         "t2_Formula",
                                         "t2_Parameter",
                                         "btnBarcode",
                                         "optBatchEdgeClipping",
                                         "t2_NoiseManual",
                                         "Toolbar_ColorMode",
                                         "ParameterReset",
                                         "Printer"};

class AuxProcessModeTest : public ::testing::Test {
 protected:
  // Appends one page. The default colour mode 4 is the value the leaving test later expects in
  // colourState.
  void AddPage(int scanStyle, std::u16string base = u"/pages/base.jpg", int colorMode = 4) {
    ImageUnitCells page;
    page.sourcePath = u"/pages/source.jpg";
    page.basePath = std::move(base);
    page.filePath = u"/pages/page.jpg";
    page.scanStyle = scanStyle;
    page.colorMode = colorMode;
    pages.append(std::move(page));
  }
  // Checks that each tool was set explicitly and holds the wanted state. The count comes first
  // because the map's index operator would insert false, and an untouched tool would then pass as
  // disabled. A failed ASSERT leaves only this helper, not the test that called it.
  void ExpectTools(bool enabled) {
    for (const std::string& tool : kTools) {
      ASSERT_TRUE(host.enabled.count(tool)) << tool;
      EXPECT_EQ(host.enabled[tool], enabled) << tool;
    }
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(host.enabled["PicIntensity" + std::to_string(i)], enabled);
    EXPECT_EQ(host.enabled["t2_arrow"], enabled);
    // The arrow tool is also selected or deselected along with being enabled or disabled.
    EXPECT_EQ(host.selected_["t2_arrow"], enabled);
  }

  PageList pages;
  RecordingHost host;
  // Declared last because it is built from host and pages, which must be constructed before it and
  // destroyed after it.
  AuxProcessMode mode{host, pages};
};

TEST_F(AuxProcessModeTest, EntryStopsWithoutAPageOrBaseData) {
  struct Case {
    int selected, current;
    const char16_t* base;
    const char16_t* message;  // null: only logged
  };
  // Each case holds one page, so index 0 is the only valid one. A selected index of -1 or 1 stops
  // entry silently, a current index of -1 asks the user to choose a picture, and an empty base
  // path reports missing base data.
  const Case cases[] = {{-1, 0, u"/b.jpg", nullptr},
                        {1, 0, u"/b.jpg", nullptr},
                        {0, -1, u"/b.jpg", u"您未选择需要处理的图片,请选择后重新操作。"},
                        {0, 0, u"", u"您当前的图片没有基础数据，不能进行辅助处理。"}};
  for (const Case& c : cases) {
    pages.clear();
    // Assigning a fresh recorder clears the old records but keeps the same object, so the mode
    // built on it still reaches it.
    host = RecordingHost();
    AddPage(1, c.base);
    host.selected = c.selected;
    host.current = c.current;
    mode.Enter();
    EXPECT_EQ(host.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(host.messages[0], c.message);
    }
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(host.enabled.empty()) << "nothing changed";
  }
}

// Scan style 1 opens the first pane and style 2 the second. Style 0 prepares the edge view and
// disables the tools, yet starts no timer, opens no pane and does not count as on. The mode is not
// left between cases, so style 0 must report off even though the case before it was on.
TEST_F(AuxProcessModeTest, ASpreadOrASheetShowsItsPaneAndEveryToolIsDisabled) {
  struct Case {
    int scanStyle;
    std::vector<std::string> events;
  };
  const Case cases[] = {{1, {"prepare", "timer", "pane ToolPane_AuxProcess"}},
                        {2, {"prepare", "timer", "pane ToolPane_AuxProcess2"}},
                        {0, {"prepare"}}};
  for (const Case& c : cases) {
    pages.clear();
    host = RecordingHost();
    AddPage(c.scanStyle);
    mode.Enter();
    EXPECT_EQ(host.events, c.events) << c.scanStyle;
    ExpectTools(false);
    EXPECT_FALSE(host.colourButtons);
    EXPECT_EQ(mode.IsOn(), c.scanStyle != 0);
  }
}

TEST_F(AuxProcessModeTest, LeavingGivesTheToolsBackAndTakesThePagesColourMode) {
  AddPage(1);
  mode.Enter();
  // Drops the events of entering, so that the comparison below sees only what Exit does and in
  // which order.
  host.events.clear();
  mode.Exit();
  EXPECT_EQ(host.events, (std::vector<std::string>{"hide panes", "timer", "display buttons"}));
  ExpectTools(true);
  EXPECT_FALSE(host.colourButtons) << "the colour buttons stay as they are";
  EXPECT_EQ(host.colourState, 4);

  // A second Exit finds the mode off and must not hide panes, start the timer or show the display
  // buttons again.
  host.events.clear();
  mode.Exit();
  EXPECT_TRUE(host.events.empty()) << "not on: nothing but the edge view leaves editing";
}

TEST_F(AuxProcessModeTest, EdgePartsChooseTheirDeleteButtonAndDeletingBlocksTheResults) {
  AddPage(1);
  mode.Enter();
  struct Case {
    const char16_t* option;
    bool deletable;
  };
  // The two middle and side parts cannot be deleted, while the two corner parts can. Whichever
  // part is chosen, the move-point option becomes selected and saving is enabled.
  for (const Case& c : {Case{u"optLinemiddle", false}, Case{u"optLineTopLeft", true}, Case{u"optLineright", false},
                        Case{u"optLineBottomright", true}}) {
    mode.ChooseEdgePart(c.option);
    EXPECT_EQ(host.enabled["DeleteLineBtn"], c.deletable) << Narrow(c.option);
    EXPECT_TRUE(host.selected_["optMovePt"]);
    EXPECT_TRUE(host.enabled["AucProcessSaveBtn"]);
  }
  // Deleting blocks both preview and save. Choosing a part afterwards enables saving again, as the
  // next step checks.
  mode.DeleteChosenPart();
  EXPECT_FALSE(host.enabled["AucProcessPreViewBtn"]);
  EXPECT_FALSE(host.enabled["AucProcessSaveBtn"]);
  mode.ChooseEdgePart(u"optLineTopLeft");
  EXPECT_TRUE(host.enabled["AucProcessSaveBtn"]) << "a part chosen again";
  EXPECT_EQ(EdgePartOfOption(u"optLineTopRight")->part, 4);
  // An option that names no edge part gives an empty result, which callers must test before
  // reading the part.
  EXPECT_FALSE(EdgePartOfOption(u"optMovePt"));
}

}  // namespace
