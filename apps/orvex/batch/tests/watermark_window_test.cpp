// The batch watermark window: presets in the preview, wrapping page navigation, a run keeping
// sizes and resolutions with the progress count, a close midway, and on many pages the text only
// inside its box.
#include "batch/watermark_window.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QTimer>

#include <opencv2/imgcodecs.hpp>

#include "batch/watermark_set_window.h"
#include "batch_window_test_base.h"
#include "foundation/fonts_enumerator.h"
#include "foundation/program_globals.h"
#include "foundation/translate_xml.h"

namespace batch_test {
namespace {

using startup_test::WaitUntil;

// The editor is built and closed on posted messages, which a loaded machine can hold back for seconds.
constexpr int kEditorWaitMs = 60000;

// Drives the batch watermark window as a user would: a test makes pages, opens the window, clicks
// controls by name, then reads the result from g_batchWatermark, the preview or the rewritten
// files. The window is one fixture member shared by the helpers, and its hooks answer the editor's
// file and colour choosers with fixed values. Tests that need the editor call DriveEditor before
// clicking a Watermark7 control, because that click is what runs the stored steps. The field
// closed is -1 until the window closes, so waiting for it to change marks the end of a run.
class WatermarkWindow : public BatchWindowTest {
 protected:
  dui::CPaintManagerUI& Pm() { return window.GetPaintManager(); }
  QString Text(const QString& name) { return Pm().FindControl(name)->GetText(); }
  void TypePage(const QString& text) { Type(Pm(), QStringLiteral("Watermark_Picid"), text); }
  // Runs while the window member is being constructed. The picture hook captures this and reads
  // picture only when it is called, so a test may set the path later, as long as it does so before
  // the editor asks for it.
  BatchToolHooks EditorHooks() {
    BatchToolHooks made = MakeHooks();
    made.choosePicture = [this](std::u16string& path) {
      path = picture.u16string();
      return true;
    };
    // The low byte of the colour is red, so this value is pure red; the editor's text test expects
    // the same number back in textColor.
    made.chooseColour = [](DWORD& colour) {
      colour = 0x000000FF;
      return true;
    };
    return made;
  }
  // The editor opens over the window as a modeless window; steps drive it and end by closing it.
  void DriveEditor(std::function<void(dui::CPaintManagerUI&)> steps) {
    // The runner is only stored here; it runs inside the later click that opens the editor. It
    // waits for the preview before the steps, since controls can be used only once the editor is
    // built, and afterwards for the window handle to go. Steps that do not close the editor make
    // that second wait run out.
    window.SetEditorRunner([this, steps = std::move(steps)](CWatermarkSetWindow& editor, HWND parent) {
      EXPECT_NE(editor.Create(parent, QStringLiteral("水印"), kModelessStyle, 256), nullptr);
      EXPECT_TRUE(WaitUntil([&] { return editor.Preview() != nullptr; }, kEditorWaitMs));
      steps(editor.GetPaintManager());
      EXPECT_TRUE(WaitUntil([&] { return editor.GetHWND() == nullptr; }, kEditorWaitMs));
      ++editorsShown;
      return editorResult;
    });
  }

  std::filesystem::path picture;
  int editorsShown = 0;
  // The runner returns this value whichever button the steps press, so a test that cancels must
  // set it to 2 itself to match.
  UINT editorResult = 1;
  // Declared last because its initialiser hands out this through EditorHooks; the members above it
  // are then constructed before it and destroyed after it.
  ObservedWindow<CWatermarkWindow> window{QStringLiteral("WatermarkDialog.xml"), &list, EditorHooks()};
};


// Each page the size of its source, changed beyond JPEG noise only inside margin, and by more
// than least somewhere in box.
void ExpectChangedOnlyAround(const std::vector<std::filesystem::path>& pages, const std::vector<cv::Mat>& sources,
                             const cv::Rect& box, const cv::Rect& margin, double least) {
  // A size mismatch ends this helper at once, because absdiff needs equal sizes, but the calling
  // test goes on. The margin must lie within the page, or taking it as a part of the image throws.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const cv::Mat after = cv::imread(pages[i].string());
    ASSERT_EQ(after.size(), sources[i].size()) << i;
    cv::Mat difference;
    cv::absdiff(after, sources[i], difference);
    // Blanking the margin in a copy keeps the differences inside the box for the second check.
    cv::Mat outside = difference.clone();
    outside(margin).setTo(cv::Scalar::all(0));
    EXPECT_LT(cv::mean(outside)[0], 2.0) << "JPEG noise only outside the mark, page " << i;
    // NORM_INF is the largest single channel difference, so one clearly changed pixel is enough
    // even when most of the box is bare page.
    EXPECT_GT(cv::norm(difference(box), cv::NORM_INF), least) << "the mark is drawn inside its box, page " << i;
  }
}

// Opening the window already applies the first preset, so its text, angle and font are checked
// before any click. The preview must hold the same text as g_batchWatermark, since the two are
// separate copies.
TEST_F(WatermarkWindow, PresetsSetTheWatermarkAndPagesWrap) {
  MakePages(ManyPages(5));
  Open(window, QStringLiteral("水印"));
  EXPECT_EQ(g_batchWatermark.text, Text(QStringLiteral("Watermark1_2")).toStdU16String());
  EXPECT_EQ(g_batchWatermark.textAngle, 45);
  EXPECT_EQ(g_batchWatermark.transparency, 90);
  EXPECT_EQ(g_batchWatermark.fontName, u"黑体");
  EXPECT_EQ(window.Navigator().Preview()->GetWatermarkSettings().text, g_batchWatermark.text);
  startup_test::SaveScreenshot(Pm(), QStringLiteral("watermark_preset1"), QStringLiteral("batch"));

  // Going back from the first of five pages wraps to the fifth, and going forward from there wraps
  // to the first. A typed number does not wrap: 9 is limited to 5.
  Click(Pm(), QStringLiteral("Watermark_Preview"));
  EXPECT_EQ(Text(QStringLiteral("txt_info")), QStringLiteral("（5/5）"));
  Click(Pm(), QStringLiteral("Watermark_Nextview"));
  EXPECT_EQ(Text(QStringLiteral("Watermark_Picid")), QStringLiteral("1"));
  TypePage(QStringLiteral("9"));
  EXPECT_EQ(Text(QStringLiteral("Watermark_Picid")), QStringLiteral("5"));

  // A sample text applies its own wording together with the settings of its preset, here an angle
  // of 0 instead of 45, but it is no option button and so clears the selection of all of them.
  Click(Pm(), QStringLiteral("Watermark3_2"));
  EXPECT_EQ(g_batchWatermark.text, Text(QStringLiteral("Watermark3_2")).toStdU16String());
  EXPECT_EQ(g_batchWatermark.textAngle, 0);
  for (int preset = 1; preset <= kWatermarkTextPresets; ++preset) {
    auto* option = dui::FindControlAs<dui::COptionUI>(Pm(), QStringLiteral("Watermark%1_1").arg(preset));
    ASSERT_NE(option, nullptr);
    EXPECT_FALSE(option->IsSelected()) << "a sample leaves every option unselected";
  }
  Click(Pm(), QStringLiteral("Watermark5_1"));
  EXPECT_TRUE(dui::FindControlAs<dui::COptionUI>(Pm(), QStringLiteral("Watermark5_1"))->IsSelected());
  EXPECT_EQ(g_batchWatermark.textAngle, 45);
  Click(Pm(), QStringLiteral("Watermark4_1"));
  startup_test::SaveScreenshot(Pm(), QStringLiteral("watermark_preset4"), QStringLiteral("batch"));
  // Closing without a run reports 2, whereas a finished run reports 1.
  Click(Pm(), QStringLiteral("closebtn"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 2000));
  EXPECT_EQ(window.closed, 2);
}

// The checksums are taken before the window opens, because the run rewrites the files under their
// own names. Afterwards each file must differ, still decode, and keep its size.
TEST_F(WatermarkWindow, ThreePagesCountUpAndCloseWithOne) {
  const std::vector<std::filesystem::path> pages = MakePages(ManyPages(3));
  std::vector<std::string> before;
  for (const auto& page : pages) before.push_back(Md5(page));
  Open(window, QStringLiteral("水印"));
  Click(Pm(), QStringLiteral("WatermarkOK"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 60000));
  EXPECT_EQ(window.closed, 1);
  EXPECT_EQ(Text(QStringLiteral("MProgress")), QStringLiteral("3/3"));
  EXPECT_TRUE(window.PagesChanged());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_NE(Md5(pages[i]), before[i]);
    EXPECT_TRUE(DecodesCleanly(pages[i]));
    // The format prints width, height and horizontal resolution, so the expected text means 400 by
    // 300 pixels at 300; a rewrite that dropped the resolution would fail here.
    EXPECT_EQ(Shell("identify -format '%w %h %x' " + Quoted(pages[i])), "400 300 300") << i;
  }
}

// The stop is requested while pages are still waiting. Items that never started end as stopped,
// not failed, so the one message must name the truncated file alone.
TEST_F(WatermarkWindow, ACloseMidwayLeavesEveryPageWholeAndNamesTheFailedOne) {
  auto made = ManyPages(30);
  // Index 1 is the second file and has to agree with plan.failing below.
  made[1] = {"cut.jpg", PageKind::kTruncated};
  const auto files = MakePages(made, 0, 1200, 900);
  Open(window, QStringLiteral("水印"));
  StopPlan plan(4, QStringLiteral("watermark_running"));
  plan.start = QStringLiteral("WatermarkOK");
  plan.failing = {1};
  StopMidway(window, files, plan);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QStringLiteral("以下文件处理失败：\ncut.jpg: 图片文件不完整。"));
}

TEST_F(WatermarkWindow, StraightTextChangesOnlyItsBoxOnManyPages) {
  const std::vector<std::filesystem::path> pages = MakePages(ManyPages(200), 95);
  std::vector<cv::Mat> sources;
  // The originals are decoded before the run, since the files are overwritten in place and could
  // not be compared later.
  for (const auto& page : pages) sources.push_back(cv::imread(page.string()));
  Open(window, QStringLiteral("水印"));
  Click(Pm(), QStringLiteral("Watermark3_1"));  // straight text in the middle of the page
  Click(Pm(), QStringLiteral("WatermarkOK"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 300000));
  EXPECT_EQ(window.closed, 1);
  // Size and width are computed with the same functions as the burn-in. With fontSize 0 and a text
  // of 8 units, S is 400 * 1.5 / 8 = 75 and tw is 8 * 75 / 2 = 300, three quarters of the page.
  const int S = WatermarkFontSize(g_batchWatermark, 400);
  const int tw = WatermarkTextUnits(g_batchWatermark.text) * S / 2;
  const cv::Rect page(0, 0, 400, 300);
  const cv::Rect box = cv::Rect(400 / 2 - tw / 2, 300 / 2 - S / 2, tw, S) & page;
  // The 16 extra pixels on each side allow for JPEG blocks, which spread a change a little beyond
  // the glyphs. Clipping to the page keeps the rectangle valid for the helper.
  const cv::Rect margin = cv::Rect(box.x - 16, box.y - 16, box.width + 32, box.height + 32) & page;
  // The threshold has to be low for a faint mark: at a transparency of 90 the opacity is 0.1, so
  // no channel can move by more than about 25.
  ExpectChangedOnlyAround(pages, sources, box, margin, 15);
}

// The picture placed in the editor on the first page, burned at the preview's box on pages of that
// size and by its fractions of the page on a smaller page, where that box would reach past it.
TEST_F(WatermarkWindow, TheEditorsPictureIsBurnedInItsPlaceOrAtItsFractions) {
  // Set before the editor opens, because the picture hook returns this path when
  // Watermark_SelectPic is clicked.
  picture = MakeFramedPicture(output.path() / "mark.jpg");
  std::vector<std::filesystem::path> files = MakePages(ManyPages(3), 95, 800, 600);
  // The fourth page is half as large each way. The list is filled again so that the run covers it
  // too.
  files.push_back(pages.path() / "small.jpg");
  MakePage(files.back(), PageKind::kColour, 400, 300);
  FillPageList(list, files, 95);
  std::vector<cv::Mat> sources;
  for (const auto& page : files) sources.push_back(cv::imread(page.string()));
  Open(window, QStringLiteral("水印"));
  DriveEditor([](dui::CPaintManagerUI& pm) {
    EXPECT_EQ(g_editWatermark.fontName, u"黑体") << "the editor starts from the presets' common fields";
    Click(pm, QStringLiteral("Watermark_Pic1"));
    Click(pm, QStringLiteral("Watermark_SelectPic"));
    // Item 8 becomes picturePosition 8, the bottom right corner, which is where the mark is looked
    // for after the run.
    dui::FindControlAs<dui::CComboUI>(pm, u"Combo_Pic_AlignHor")->SelectItem(8);
    // Transparency 0 gives the picture full weight, so the colours measured later are its own and
    // not a blend with the page.
    Type(pm, QStringLiteral("Edit_PicTrans"), QStringLiteral("0"));
    Click(pm, QStringLiteral("WatermarkOKButton"));
  });
  Click(Pm(), QStringLiteral("Watermark7_2"));
  ASSERT_EQ(editorsShown, 1);
  EXPECT_EQ(g_batchWatermark.kind, kWatermarkPicture);
  EXPECT_EQ(g_batchWatermark.picturePath, picture.u16string());
  EXPECT_EQ(g_batchWatermark.picturePosition, 8);
  EXPECT_EQ(g_batchWatermark.transparency, 0);
  const ImageControlEx2* preview = window.Navigator().Preview();
  EXPECT_EQ(preview->GetWatermarkSettings().picturePath, picture.u16string());
  // The placement is in preview canvas pixels and has to be divided by the preview's scale to give
  // page pixels.
  const WatermarkPlacement box = preview->m_placement;
  EXPECT_EQ(box.width, preview->GetScaledImage().cols / 2) << "the same page in a panel of the same size";
  const WatermarkFractions fractions = window.GetRelativePlacement();
  EXPECT_NEAR(fractions.width, 0.5, 0.01);
  // The picture is half the page wide and twice as wide as high: 400 pixels wide on the 800 page
  // makes it 200 high, and 200 / 600 is about 0.333 of the height.
  EXPECT_NEAR(fractions.height, 0.5 * 100 / 200 * 800 / 600, 0.01);
  startup_test::SaveScreenshot(Pm(), QStringLiteral("watermark_custom_picture"), QStringLiteral("batch"));

  Click(Pm(), QStringLiteral("WatermarkOK"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 60000));
  EXPECT_EQ(window.closed, 1);
  const float scale = preview->GetScale();
  // Both sizes are cut to whole pixels as the burn-in does. On the large page the box spans x from
  // 400 to 800; the small page is only 400 wide, so the burn-in falls back to the fractions there,
  // giving a width of about 200.
  const cv::Size large(static_cast<int>(box.width / scale), static_cast<int>(box.height / scale));
  const cv::Size small(static_cast<int>(400 * fractions.width), static_cast<int>(300 * fractions.height));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const cv::Mat after = cv::imread(files[i].string());
    ASSERT_EQ(after.size(), sources[i].size()) << i;
    const cv::Size size = after.cols == 800 ? large : small;
    const cv::Rect mark(after.cols - size.width, after.rows - size.height, size.width, size.height);
    // The blue middle of the picture, and the page away from the picture and its keyed frame.
    const cv::Rect blue(mark.x + size.width / 5 + 4, mark.y + size.height / 4 + 4, size.width * 3 / 5 - 8,
                        size.height / 2 - 8);
    // Channels are in BGR order, so a high first value and a low third one mean blue.
    const cv::Scalar inside = cv::mean(after(blue));
    EXPECT_GT(inside[0], 230) << i;
    EXPECT_LT(inside[2], 25) << i;
    // A strip over the full height that stops 8 pixels short of the picture, to stay clear of
    // compression noise at its edge.
    const cv::Rect untouched(0, 0, mark.x - 8, after.rows);
    cv::Mat difference;
    cv::absdiff(after(untouched), sources[i](untouched), difference);
    EXPECT_LT(cv::mean(difference)[0], 2.0) << "JPEG noise only beside the picture, page " << i;
    // The top eighth of the picture lies in its white frame. Pixels that bright are replaced by
    // the page's own, so this strip must match the source page and not turn white.
    const cv::Rect frame(mark.x, mark.y, mark.width, mark.height / 8);
    cv::absdiff(after(frame), sources[i](frame), difference);
    EXPECT_LT(cv::mean(difference)[0], 4.0) << "the white frame shows the page, page " << i;
  }
}

TEST_F(WatermarkWindow, TheEditorsTextComesBackWholeAndIsBurnedWhereItIsAligned) {
  // The enumerator is program-wide and is filled only when still empty. It has to hold the fonts
  // before the editor opens, because the steps pick a face by its index in the font list.
  if (g_fontsEnumerator.GetFontCount() == 0) {
    g_fontsEnumerator.Enumerate();
    g_fontsEnumerator.SortFonts();
  }
  const std::vector<std::filesystem::path> pages = MakePages(ManyPages(2), 95, 800, 600);
  std::vector<cv::Mat> sources;
  for (const auto& page : pages) sources.push_back(cv::imread(page.string()));
  Open(window, QStringLiteral("水印"));
  DriveEditor([](dui::CPaintManagerUI& pm) {
    Type(pm, QStringLiteral("Edit_WatermarkText"), QStringLiteral("草稿"));
    Click(pm, QStringLiteral("Button_color"));
    dui::FindControlAs<dui::CComboUI>(pm, u"Combo_Text_Format")->SelectItem(0);
    dui::FindControlAs<dui::CComboUI>(pm, u"Combo_Text_AlignHor")->SelectItem(2);
    dui::FindControlAs<dui::CComboUI>(pm, u"Combo_Text_AlignVer")->SelectItem(0);
    auto* faces = dui::FindControlAs<dui::CComboUI>(pm, u"Combo_FontName");
    // The last face in the list stands in for a choice other than the preset font, which the later
    // comparison relies on.
    faces->SelectItem(faces->GetCount() - 1);
    Type(pm, QStringLiteral("Edit_Trans"), QStringLiteral("40"));
    Type(pm, QStringLiteral("Edit_FontSize"), QStringLiteral("30"));
    // The typed size applies to the reduced preview and is converted to page pixels, so the
    // expected box further down uses the stored fontSize and not 30.
    EXPECT_GT(g_editWatermark.fontSize, 30) << "a size shown on a reduced page is larger on the page";
    Click(pm, QStringLiteral("WatermarkOKButton"));
  });
  Click(Pm(), QStringLiteral("Watermark7_1"));
  ASSERT_EQ(editorsShown, 1);
  // A reference, so each check reads the live batch settings.
  const WatermarkSettings& kept = g_batchWatermark;
  EXPECT_EQ(kept.kind, kWatermarkText);
  EXPECT_EQ(kept.text, u"草稿");
  EXPECT_EQ(kept.textColor, 0x000000FF);
  EXPECT_EQ(kept.textAngle, 0);
  EXPECT_EQ(kept.alignHor, 2);
  EXPECT_EQ(kept.alignVer, 0);
  EXPECT_EQ(kept.transparency, 40);
  EXPECT_NE(kept.fontName, u"黑体");
  EXPECT_EQ(kept.fontName, g_editWatermark.fontName);
  EXPECT_EQ(window.Navigator().Preview()->GetWatermarkSettings().text, u"草稿");
  EXPECT_TRUE(dui::FindControlAs<dui::COptionUI>(Pm(), u"Watermark7_1")->IsSelected());
  startup_test::SaveScreenshot(Pm(), QStringLiteral("watermark_custom_text"), QStringLiteral("batch"));

  Click(Pm(), QStringLiteral("WatermarkOK"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 60000));
  EXPECT_EQ(window.closed, 1);
  // Top right: x = 0.95 W - tw, y = 2.5 % of the size.
  const int S = kept.fontSize;
  const int tw = WatermarkTextUnits(kept.text) * S / 2;
  // The text is right aligned with a gap of 5 % of the width. With S 60 and tw 120, for example,
  // the box starts at x = 760 - 120 = 640 and y = 1.
  const cv::Rect box(static_cast<int>(800 * 0.95 - tw), static_cast<int>(S * 0.025), tw, S);
  // Reaches from 16 pixels left of the text to the right edge of the page, and from the top edge
  // to below the text.
  const cv::Rect margin(box.x - 16, 0, 800 - box.x + 16, box.height + 24);
  // A transparency of 40 leaves an opacity of 0.6, which allows changes of up to about 153, so a
  // much higher threshold than for a faint preset still holds.
  ExpectChangedOnlyAround(pages, sources, box, margin, 60);
}

// Without a chooser of the opener's, the editor's colour dialog is its own: over the editor,
// starting at black.
TEST_F(WatermarkWindow, TheEditorsColourDialogStartsAtBlackOverTheEditor) {
  MakePages(ManyPages(1));
  // A second window with the plain hooks is used, because the fixture's window has a colour
  // chooser that would keep the dialog from appearing.
  ObservedWindow<CWatermarkWindow> plain(QStringLiteral("WatermarkDialog.xml"), &list, MakeHooks());
  Open(plain, QStringLiteral("水印"));
  QColor initial;
  QWidget* parent = nullptr;
  QWidget* editorWidget = nullptr;
  QTimer watcher;
  // The colour dialog is modal and holds up the click that opens it, so the test cannot go on
  // until it closes. The timer still fires in the dialog's own event loop, records its state and
  // rejects it.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
      initial = dialog->currentColor();
      parent = dialog->parentWidget();
      dialog->reject();
    }
  });
  watcher.start(20);
  // The runner does what DriveEditor does for the fixture's window, and returns 2 to match the
  // cancel button pressed at its end.
  plain.SetEditorRunner([&](CWatermarkSetWindow& editor, HWND owner) {
    EXPECT_NE(editor.Create(owner, QStringLiteral("水印"), kModelessStyle, 256), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return editor.Preview() != nullptr; }, kEditorWaitMs));
    editorWidget = editor.GetWidget();
    Click(editor.GetPaintManager(), QStringLiteral("Button_color"));
    Click(editor.GetPaintManager(), QStringLiteral("WatermarkCancelButton"));
    EXPECT_TRUE(WaitUntil([&] { return editor.GetHWND() == nullptr; }, kEditorWaitMs));
    return 2u;
  });
  Click(plain.GetPaintManager(), QStringLiteral("Watermark7_1"));
  // A default QColor is invalid and differs from black, so this also proves that the dialog was
  // seen.
  EXPECT_EQ(initial, QColor(Qt::black));
  // Without this check two null pointers would compare equal below. The pointers are only
  // compared, since the editor has closed by now.
  EXPECT_NE(editorWidget, nullptr);
  EXPECT_EQ(parent, editorWidget);
  // The window is a local object, so the test waits for its handle to go before leaving the scope.
  plain.Close(2);
  ASSERT_TRUE(WaitUntil([&] { return plain.GetHWND() == nullptr; }));
}

TEST_F(WatermarkWindow, ACancelledEditorKeepsTheWatermarkShownBefore) {
  MakePages(ManyPages(2));
  Open(window, QStringLiteral("水印"));
  Click(Pm(), QStringLiteral("Watermark2_1"));
  // A copy, so that later changes to the global would show up in the comparison.
  const WatermarkSettings before = g_batchWatermark;
  // Makes the runner report a cancel, in step with the cancel button pressed in the steps.
  editorResult = 2;
  DriveEditor([](dui::CPaintManagerUI& pm) {
    Click(pm, QStringLiteral("Watermark_Pic2"));
    Type(pm, QStringLiteral("Edit_WatermarkText"), QStringLiteral("草稿"));
    Click(pm, QStringLiteral("WatermarkCancelButton"));
  });
  Click(Pm(), QStringLiteral("Watermark7_1"));
  ASSERT_EQ(editorsShown, 1);
  // The typed text stays in the editor's working copy; only the transfer to g_batchWatermark is
  // skipped. The seventh option also stays selected although the watermark shown is still that of
  // the second preset.
  EXPECT_EQ(g_editWatermark.text, u"草稿");
  EXPECT_EQ(g_batchWatermark.kind, before.kind);
  EXPECT_EQ(g_batchWatermark.text, before.text);
  EXPECT_EQ(g_batchWatermark.textAngle, 45);
  EXPECT_TRUE(dui::FindControlAs<dui::COptionUI>(Pm(), u"Watermark7_1")->IsSelected());
  EXPECT_FALSE(dui::FindControlAs<dui::COptionUI>(Pm(), u"Watermark2_1")->IsSelected());
}

TEST_F(WatermarkWindow, APresetAfterTheEditorIsStraightTextWithTheEditorsSize) {
  picture = MakeFramedPicture(output.path() / "mark.jpg");
  MakePages(ManyPages(2));
  Open(window, QStringLiteral("水印"));
  DriveEditor([](dui::CPaintManagerUI& pm) {
    Type(pm, QStringLiteral("Edit_FontSize"), QStringLiteral("60"));
    Click(pm, QStringLiteral("Watermark_SelectPic"));
    Click(pm, QStringLiteral("Watermark_Pic2"));
    Click(pm, QStringLiteral("WatermarkOKButton"));
  });
  Click(Pm(), QStringLiteral("Watermark7_1"));
  ASSERT_EQ(g_batchWatermark.kind, kWatermarkPicture);
  // Kept as a number before the next click, because the preset must reset kind, picture path, font
  // and angle but leave this size alone.
  const int edited_size = g_batchWatermark.fontSize;
  EXPECT_GT(edited_size, 0);
  Click(Pm(), QStringLiteral("Watermark3_1"));
  EXPECT_EQ(g_batchWatermark.kind, kWatermarkText);
  EXPECT_EQ(g_batchWatermark.picturePath, u"");
  EXPECT_EQ(g_batchWatermark.fontName, u"黑体");
  EXPECT_EQ(g_batchWatermark.textAngle, 0);
  EXPECT_EQ(g_batchWatermark.fontSize, edited_size);
  EXPECT_EQ(window.Navigator().Preview()->GetWatermarkSettings().kind, kWatermarkText);
}

// The options' pictures by interface language; the seventh keeps the skin's in every language.
TEST_F(WatermarkWindow, PresetPicturesFollowTheLanguage) {
  MakePages(ManyPages(1));
  // The language code is program-wide, so it is saved here and put back after the loop.
  const std::u16string language = g_strLanguageCode;
  const struct {
    const char16_t* code;
    QString suffix;
  } cases[] = {{u"zho", QString()},
               {u"eng", QStringLiteral("_EN")},
               {u"zho_nan", QStringLiteral("_TW")},
               {u"rus", QStringLiteral("_EN")}};
  // SetTranslateMap is given a raw pointer, so the map is held here for the whole loop, and the
  // pointer is cleared at the end before the map goes away.
  const auto english = CTranslateXml::GetInstance()->ReadTranslateMap(
      (startup_test::ProgramFolder() + QStringLiteral("skin/Language/translate_eng.xml")).toStdU16String());
  for (const auto& c : cases) {
    g_strLanguageCode = c.code;
    dui::CPaintManagerUI::SetTranslateMap(c.code == std::u16string_view(u"eng") ? english.get() : nullptr);
    // The code and the translation map are set before each new window is built, so each one starts
    // in its own language.
    ObservedWindow<CWatermarkWindow> shown(QStringLiteral("WatermarkDialog.xml"), &list, MakeHooks());
    Open(shown, QStringLiteral("水印"));
    for (int preset = 1; preset <= kWatermarkEditorPreset; ++preset) {
      const auto* option =
          dui::FindControlAs<dui::COptionUI>(shown.GetPaintManager(), QStringLiteral("Watermark%1_1").arg(preset));
      const QString suffix = preset == kWatermarkEditorPreset ? QString() : c.suffix;
      for (const auto& [image, state] : {std::pair{option->GetNormalImage(), QStringLiteral("NotSelect")},
                                         std::pair{option->GetSelectedImage(), QStringLiteral("Select")}}) {
        // For English and the third preset this gives WatermarkNotSelect3_EN.png and
        // WatermarkSelect3_EN.png; Russian uses the same _EN pictures.
        const QString file = QStringLiteral("Watermark%1%2%3.png").arg(state).arg(preset).arg(suffix);
        EXPECT_EQ(image, QStringLiteral("file='../%1' source='0,0,128,150' dest='0,0,128,150'").arg(file))
            << QString::fromStdU16String(c.code).toStdString() << " " << preset;
        // The image string alone would match even if the picture were absent from the skin folder.
        EXPECT_TRUE(QFile::exists(startup_test::ProgramFolder() + QStringLiteral("skin/") + file))
            << file.toStdString();
      }
    }
    startup_test::SaveScreenshot(shown.GetPaintManager(),
                                 QStringLiteral("watermark_presets_%1").arg(QString::fromStdU16String(c.code)),
                                 QStringLiteral("batch"));
    shown.Close(2);
    ASSERT_TRUE(WaitUntil([&] { return shown.GetHWND() == nullptr; }));
  }
  g_strLanguageCode = language;
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
}

}  // namespace
}  // namespace batch_test
