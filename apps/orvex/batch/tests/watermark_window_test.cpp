// The batch watermark window: presets in the preview, wrapping page navigation, a run keeping
// sizes and resolutions with the progress count, a close midway, and on many pages the text only
// inside its box.
#include "batch/watermark_window.h"

#include <opencv2/imgcodecs.hpp>

#include "batch_window_test_base.h"

namespace batch_test {
namespace {

using startup_test::WaitUntil;

class WatermarkWindow : public BatchWindowTest {
 protected:
  dui::CPaintManagerUI& Pm() { return window.GetPaintManager(); }
  QString Text(const QString& name) { return Pm().FindControl(name)->GetText(); }
  void TypePage(const QString& text) {
    dui::CControlUI* field = Pm().FindControl(QStringLiteral("Watermark_Picid"));
    field->SetText(text);
    Pm().SendNotify(field, QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS));
  }
  ObservedWindow<CWatermarkWindow> window{QStringLiteral("WatermarkDialog.xml"), &list, MakeHooks()};
};

TEST_F(WatermarkWindow, PresetsSetTheWatermarkAndPagesWrap) {
  MakePages(ManyPages(5));
  Open(window, QStringLiteral("水印"));
  EXPECT_EQ(g_batchWatermark.text, Text(QStringLiteral("Watermark1_2")).toStdU16String());
  EXPECT_EQ(g_batchWatermark.textAngle, 45);
  EXPECT_EQ(g_batchWatermark.transparency, 90);
  EXPECT_EQ(g_batchWatermark.fontName, u"黑体");
  EXPECT_EQ(window.Navigator().Preview()->GetWatermarkSettings().text, g_batchWatermark.text);
  startup_test::SaveScreenshot(Pm(), QStringLiteral("watermark_preset1"), QStringLiteral("batch"));

  Click(Pm(), QStringLiteral("Watermark_Preview"));
  EXPECT_EQ(Text(QStringLiteral("txt_info")), QStringLiteral("（5/5）"));
  Click(Pm(), QStringLiteral("Watermark_Nextview"));
  EXPECT_EQ(Text(QStringLiteral("Watermark_Picid")), QStringLiteral("1"));
  TypePage(QStringLiteral("9"));
  EXPECT_EQ(Text(QStringLiteral("Watermark_Picid")), QStringLiteral("5"));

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
  Click(Pm(), QStringLiteral("closebtn"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 2000));
  EXPECT_EQ(window.closed, 2);
}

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
    EXPECT_EQ(Shell("identify -format '%w %h %x' " + Quoted(pages[i])), "400 300 300") << i;
  }
}

TEST_F(WatermarkWindow, ACloseMidwayLeavesEveryPageWholeAndNamesTheFailedOne) {
  auto made = ManyPages(30);
  made[1] = {"cut.jpg", PageKind::kTruncated};
  const auto files = MakePages(made, 0, 1200, 900);
  Open(window, QStringLiteral("水印"));
  StopPlan plan(4, QStringLiteral("watermark_running"));
  plan.start = QStringLiteral("WatermarkOK");
  plan.failing = {1};
  StopMidway(window, files, plan);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QStringLiteral("以下文件处理失败：\ncut.jpg"));
}

TEST_F(WatermarkWindow, StraightTextChangesOnlyItsBoxOnManyPages) {
  const std::vector<std::filesystem::path> pages = MakePages(ManyPages(200), 95);
  std::vector<cv::Mat> sources;
  for (const auto& page : pages) sources.push_back(cv::imread(page.string()));
  Open(window, QStringLiteral("水印"));
  Click(Pm(), QStringLiteral("Watermark3_1"));  // straight text in the middle of the page
  Click(Pm(), QStringLiteral("WatermarkOK"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 300000));
  EXPECT_EQ(window.closed, 1);
  const int S = WatermarkFontSize(g_batchWatermark, 400);
  const int tw = WatermarkTextUnits(g_batchWatermark.text) * S / 2;
  const cv::Rect page(0, 0, 400, 300);
  const cv::Rect box = cv::Rect(400 / 2 - tw / 2, 300 / 2 - S / 2, tw, S) & page;
  const cv::Rect margin = cv::Rect(box.x - 16, box.y - 16, box.width + 32, box.height + 32) & page;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const cv::Mat after = cv::imread(pages[i].string());
    ASSERT_EQ(after.size(), sources[i].size()) << i;
    cv::Mat difference;
    cv::absdiff(after, sources[i], difference);
    cv::Mat outside = difference.clone();
    outside(margin).setTo(cv::Scalar::all(0));
    EXPECT_LT(cv::mean(outside)[0], 2.0) << "JPEG noise only outside the text, page " << i;
    EXPECT_GT(cv::norm(difference(box), cv::NORM_INF), 15) << "the text is drawn inside its box, page " << i;
  }
}

}  // namespace
}  // namespace batch_test
