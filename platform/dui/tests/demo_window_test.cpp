// The demonstration window: every control kind from one skin, rendered to a PNG for people to see.
#include "test_support.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace dui::test {
namespace {

// A control that paints itself: the suite's palette as swatches.
class SwatchUI : public CControlUI {
 public:
  QString GetClass() const override { return QStringLiteral("SwatchUI"); }
  void PaintStatusImage(QPainter& painter) override {
    // Opaque colours, with the alpha in the top byte.
    static const DWORD kPalette[] = {0xFFFFA302, 0xFFFF973A, 0xFF202020, 0xFF808080,
                                     0xFFAAABB0, 0xFFE0E0E0, 0xFF20232D};
    // The control's height is the side of each square swatch, so the row grows with the height and
    // not with the width.
    const int size = GetHeight();
    RECT cell{m_rcItem.left, m_rcItem.top, m_rcItem.left + size, m_rcItem.bottom};
    for (DWORD color : kPalette) {
      CRenderEngine::DrawRoundColor(painter, cell, SIZE{8, 8}, color);
      // Both edges move by the same step to keep the cell's width. At a height of 20 the swatches
      // start at 0, 26, 52 and so on.
      cell.left += size + 6;
      cell.right += size + 6;
    }
    // After the loop the cell stands one gap past the last swatch, so the dashed line fills the
    // rest of the row at half height.
    CRenderEngine::DrawLine(
        painter,
        RECT{cell.left, (m_rcItem.top + m_rcItem.bottom) / 2, m_rcItem.right, (m_rcItem.top + m_rcItem.bottom) / 2}, 1,
        0xFFFFA302, PS_DASH);
  }
};

// Supplies what the skin file cannot: the swatch control, made by name, and the link between the
// tab options and the pages. Both hooks are set in the constructor, so they are in place before
// Open builds the skin.
class DemoWindow : public SkinWindow {
 public:
  DemoWindow() : SkinWindow(QStringLiteral("demo.xml")) {
    // Each match gives a new object to the caller; null means the name is not one of this window's
    // own controls.
    factory = [](const QString& name) -> CControlUI* {
      return name.compare(u"swatch", Qt::CaseInsensitive) == 0 ? new SwatchUI : nullptr;
    };
    onNotify = [this](TNotifyUI& msg) {
      if (msg.sType != u"selectchanged") return;
      auto* pages = static_cast<CTabLayoutUI*>(Find(QStringLiteral("pages")));
      // The option named tab_output selects page 1 and every other sender page 0.
      pages->SelectItem(msg.pSender->GetName() == u"tab_output" ? 1 : 0);
      // Tests the page actually selected, so the effect starts only if the output page is in
      // front.
      if (pages->GetCurSel() == 1)
        static_cast<CAnimLayoutUI*>(Find(QStringLiteral("output_page")))->StartEffect(2, 150);
    };
  }
};

// Uses the control's window coordinates directly as image coordinates, which holds because the
// picture covers the whole window at its own size.
QColor PixelAt(const QImage& image, const CControlUI* control) { return image.pixelColor(CenterOf(control)); }

TEST(DemoWindow, RendersEveryControlKindInTheSuitesLook) {
  const TranslateMap map{{u"Export", u"导出"}, {u"Cancel", u"取消"}, {u"General", u"常规"}};
  CPaintManagerUI::SetTranslateMap(&map);
  DemoWindow window;
  const bool opened = window.Open();
  // Cleared before the assertion below, which can leave the test early: the library was given a
  // pointer to a local map and must not keep it.
  CPaintManagerUI::SetTranslateMap(nullptr);
  ASSERT_TRUE(opened) << window.GetSkinError().toStdString();
  window.CenterWindow();
  static_cast<CTreeViewUI*>(window.Find(QStringLiteral("tree")))->SelectItem(1);
  static_cast<CListUI*>(window.Find(QStringLiteral("formats")))->SelectItem(1);
  static_cast<CTreeNodeUI*>(window.Find(QStringLiteral("page1")))->SetCheckBoxSelected(true);
  static_cast<CEditUI*>(window.Find(QStringLiteral("filename")))->SetText(QStringLiteral("IMG_0001"));
  // The pointer is placed before rendering, so cancel is painted with the mouse over it.
  QTest::mouseMove(window.GetWidget(), CenterOf(window.Find(QStringLiteral("cancel"))));

  const QImage image = window.GetPaintManager().RenderToImage();
  // The fixed pixel positions further down hold only at this size.
  ASSERT_EQ(image.size(), QSize(760, 560));
  // An absolute path, because another process opens the file too. The picture stays in the working
  // directory after the test.
  const QString file = QDir::current().absoluteFilePath(QStringLiteral("dui_demo.png"));
  ASSERT_TRUE(image.save(file));
  // Checked with an independent reader.
  QProcess identify;
  identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), file});
  // Also false when the program could not be started, so identify must be installed for this test
  // to pass.
  ASSERT_TRUE(identify.waitForFinished(10000));
  EXPECT_EQ(identify.readAllStandardOutput(), "PNG 760 560");

  // The map is already gone here, so the translation must have been stored in the control when the
  // skin was built.
  EXPECT_EQ(window.Find(QStringLiteral("ok"))->GetText(), u"导出");
  EXPECT_EQ(PixelAt(image, window.Find(QStringLiteral("ok"))), QColor(0xFF, 0xA3, 0x02));  // main action: accent
  EXPECT_EQ(image.pixelColor(QPoint(5, 100)), QColor(0xF4, 0xF5, 0xF7));                   // window background
  EXPECT_EQ(image.pixelColor(QPoint(400, 24)).rgb(), QColor(Qt::white).rgb());             // title bar
  const RECT progress = window.Find(QStringLiteral("progress"))->GetPos();
  // Samples 20 pixels in from each end: the accent on the left and the grey track on the right
  // show a bar that is partly filled.
  EXPECT_EQ(image.pixelColor(QPoint(progress.left + 20, (progress.top + progress.bottom) / 2)),
            QColor(0xFF, 0xA3, 0x02));
  EXPECT_EQ(image.pixelColor(QPoint(progress.right - 20, (progress.top + progress.bottom) / 2)),
            QColor(0xE0, 0xE0, 0xE0));
  // The round window corner is cut away.
  EXPECT_FALSE(window.GetWidget()->mask().contains(QPoint(0, 0)));
  // The middle of the 760 by 560 window, which shows that the mask cuts the corners and not the
  // content.
  EXPECT_TRUE(window.GetWidget()->mask().contains(QPoint(380, 280)));

  // The second tab: the option group switches the page, which plays its effect.
  Click(window, window.Find(QStringLiteral("tab_output")));
  auto* output = static_cast<CAnimLayoutUI*>(window.Find(QStringLiteral("output_page")));
  // There is no wait after the click, so the page must have been switched and its effect started
  // while the click was handled.
  EXPECT_TRUE(output->IsVisible());
  EXPECT_TRUE(output->IsAnimating());
  ASSERT_TRUE(WaitUntil([&] { return !output->IsAnimating(); }));
  // Taken after the effect has ended, so the second picture shows the page at rest.
  EXPECT_TRUE(window.GetPaintManager().RenderToImage().save(
      QDir::current().absoluteFilePath(QStringLiteral("dui_demo_output.png"))));
}

TEST(DemoWindow, TreeNodesFoldAndCarryTheirData) {
  DemoWindow window;
  ASSERT_TRUE(window.Open());
  auto* tree = static_cast<CTreeViewUI*>(window.Find(QStringLiteral("tree")));
  auto* book = static_cast<CTreeNodeUI*>(window.Find(QStringLiteral("book1")));
  auto* page = static_cast<CTreeNodeUI*>(window.Find(QStringLiteral("page2")));
  // The order is book1, page1, page2, book2, which gives page2 index 2. Levels count from 0 at the
  // top, so a page in a book is at 1.
  EXPECT_EQ(tree->GetCount(), 4);
  EXPECT_EQ(book->GetCountChild(), 2);
  EXPECT_EQ(page->GetParentNode(), book);
  EXPECT_EQ(page->GetTreeLevel(), 1);
  EXPECT_EQ(page->GetUserData(), u"pages/IMG_0002.jpg");
  EXPECT_EQ(tree->GetItemIndex(page), 2);
  EXPECT_TRUE(page->IsVisible());
  Click(window, book->GetFolderButton());
  EXPECT_FALSE(book->IsExpanded());
  // Folding the book hides its pages, and the second click on the same button brings them back.
  EXPECT_FALSE(page->IsVisible());
  Click(window, book->GetFolderButton());
  EXPECT_TRUE(page->IsVisible());

  Click(window, page->GetCheckBox());
  EXPECT_TRUE(page->IsCheckBoxSelected());
  // Drops what the earlier clicks reported, so that the list compared below holds this click
  // alone.
  window.notifications.clear();
  Click(window, page->GetItemButton());
  EXPECT_EQ(tree->GetCurSel(), 2);
  EXPECT_EQ(window.Of(QStringLiteral("itemclick")), std::vector<QString>{QStringLiteral("page2")});

  // A node added in code goes under its parent, after the parent's other children.
  auto* added = new CTreeNodeUI;
  added->SetItemText(QStringLiteral("IMG_0003.jpg"));
  ASSERT_TRUE(book->Add(added));
  // The new node follows page1 and page2 at 1 and 2, and book2 moves from 3 to 4.
  EXPECT_EQ(tree->GetItemIndex(added), 3);
  EXPECT_EQ(added->GetTreeLevel(), 1);
  ASSERT_TRUE(tree->Remove(book));
  // Removing the book takes its three children along: five nodes less four leaves book2.
  EXPECT_EQ(tree->GetCount(), 1);
  EXPECT_EQ(window.Find(QStringLiteral("page2")), nullptr);
}

TEST(DemoWindow, AnimatedPictureAndSwitchedOffEffects) {
  DemoWindow window;
  ASSERT_TRUE(window.Open());
  auto* busy = static_cast<CGifAnimUI*>(window.Find(QStringLiteral("busy")));
  EXPECT_EQ(busy->GetFrameCount(), 3);
  // Nothing here starts the picture, so it must play by itself once the window is open.
  ASSERT_TRUE(WaitUntil([&] { return busy->GetCurrentFrame() != 0; }));
  busy->StopGif();
  // Stopping goes back to the first frame instead of freezing the current one.
  EXPECT_EQ(busy->GetCurrentFrame(), 0);

  // The switch is static and covers all animated layouts, so it is turned on again at the end for
  // later tests.
  CAnimLayoutUI::SetAnimationEnabled(false);
  auto* output = static_cast<CAnimLayoutUI*>(window.Find(QStringLiteral("output_page")));
  output->StartEffect(23);
  EXPECT_FALSE(output->IsAnimating());
  CAnimLayoutUI::SetAnimationEnabled(true);
}

TEST(DemoWindow, LongTextsEndInAnEllipsisAndShowInFullAsTheirTip) {
  DemoWindow window;
  ASSERT_TRUE(window.Open());
  // Rendered before the tips are read, so that the texts have been painted in their final widths.
  window.GetPaintManager().RenderToImage();
  auto* node = static_cast<CTreeNodeUI*>(window.Find(QStringLiteral("book2")));
  EXPECT_EQ(node->GetItemButton()->GetToolTip(), node->GetItemText());
  auto* status = static_cast<CLabelUI*>(window.Find(QStringLiteral("status")));
  // The counterpart: a text that fits gets no tip.
  EXPECT_TRUE(status->GetToolTip().isEmpty());
}

}  // namespace
}  // namespace dui::test
