// The preview's cut band inside a cut-line container: placement, hits, drags, the darkened
// outside and the cut lines handed to the container.
#include <gtest/gtest.h>

#include <QImage>

#include "controls/rubber_band.h"
#include "controls/ver_layout_pro_cut.h"
#include "imageviews/image_control_ex2.h"
#include "preview_test_support.h"

namespace {

using preview_test::Send;

// Drives the preview control through layout, mouse events and painting, and checks where its
// rubber band ends up. The fixture nests the preview in a cut-line container and the band in the
// preview, all over a 400 x 300 area with a picture of the same size, so coordinates can be read
// directly as pixels. Margins reach the band when the mode is set and the tree painted, while
// dragging an edge moves it at once. Painting also hands the cut lines up to the container.
bool same(const RECT& a, const RECT& b) { return dui::EqualRect(a, b); }

class CutBand : public ::testing::Test {
 protected:
  void SetUp() override { Build(PreviewOwnerKind::kProCut); }

  // Replaces root, parent, preview and band together, so a pointer or reference into the former
  // tree is dead after a second call.
  void Build(PreviewOwnerKind kind) {
    root = std::make_unique<CVerLayoutUIProCut>();
    parent = new dui::CHorizontalLayoutUI;
    root->Add(parent);
    preview = new ImageControlEx2(PreviewOwner{kind, nullptr});
    parent->Add(preview);
    band = new RubberBandControl;
    band->SetFloat(true);
    preview->Add(band);
    preview->SetRubberBand(band);
    preview->m_nBandMode = 1;
    root->SetPos(RECT{0, 0, 400, 300});
    cv::Mat page(300, 400, CV_8UC3, cv::Scalar(255, 255, 255));
    // The left half is coloured and the right half stays white, which lets the overlay test
    // compare pixels at x >= 200 with plain white.
    page(cv::Rect(0, 0, 200, 300)).setTo(cv::Scalar(200, 160, 120));
    preview->SetImageFile(folder.Write("page.png", page), 400, 300, 0);
    Place();
  }
  QImage Place() {
    // Setting the mode again and then painting is what carries changed margins over to the band's
    // position.
    preview->SetMode(ImageControlEx2::kModeBand);
    return preview_test::Paint(*root);
  }
  void Drag(POINT from, POINT to) {
    Send(*preview, dui::UIEVENT_BUTTONDOWN, from, dui::MK_LBUTTON);
    Send(*preview, dui::UIEVENT_MOUSEMOVE, to, dui::MK_LBUTTON);
    Send(*preview, dui::UIEVENT_BUTTONUP, to);
  }

  preview_test::TempFolder folder;
  std::unique_ptr<CVerLayoutUIProCut> root;
  dui::CHorizontalLayoutUI* parent = nullptr;
  ImageControlEx2* preview = nullptr;
  RubberBandControl* band = nullptr;
};

TEST_F(CutBand, PlacedFromMarginsWithTheWholeAreaAsFallback) {
  EXPECT_TRUE(same(band->GetPos(), RECT{0, 0, 400, 300}));
  EXPECT_TRUE(same(preview->GetFirstBandRect(), RECT{0, 0, 400, 300}));
  // Control margins are negative when they point inwards, and their order is not that of a RECT.
  // On 400 x 300 they give left 10, right 400 - 20 = 380, top 30 and bottom 300 - 40 = 260.
  const int margins[4] = {-10, -20, -30, -40};  // left, right, top, bottom
  std::copy(std::begin(margins), std::end(margins), preview->m_nControlMargins);
  Place();
  EXPECT_TRUE(same(band->GetPos(), RECT{10, 30, 380, 260}));
  // The inset shrinks the area on all sides before the margins apply: 5 + 10 = 15 on the left, 395
  // - 20 = 375 on the right.
  preview->SetImageInset(5);
  Place();
  EXPECT_TRUE(same(band->GetPos(), RECT{15, 35, 375, 255}));
  // Left becomes 5 + 300 = 305 and right 395 - 200 = 195, so they cross. The vertical margins are
  // still valid but are dropped as well.
  preview->m_nControlMargins[0] = -300;
  preview->m_nControlMargins[1] = -200;
  Place();
  EXPECT_TRUE(same(band->GetPos(), RECT{5, 5, 395, 295})) << "crossed margins give the whole area";
  EXPECT_TRUE(same(preview->GetFirstBandRect(), RECT{0, 0, 400, 300})) << "taken once";
}

TEST_F(CutBand, DragOutsideTheBandIsWidenedToOneHundredFromEitherSide) {
  struct Case {
    POINT from, to;
    RECT placed;
    // Left, right, top, bottom as positive distances from the borders: a right edge at 180 is
    // stored as 400 - 180 = 220.
    int image_margins[4];
  };
  // Both drags cover only 30 pixels. Ending at 180, the start can move back to 180 - 100 = 80.
  // Ending at 80 it would land at -20, so the end moves on to 50 + 100 = 150 instead.
  const Case cases[] = {
      {{150, 150}, {180, 180}, {80, 80, 180, 180}, {80, 220, 80, 120}},  // start moved back
      {{50, 50}, {80, 80}, {50, 50, 150, 150}, {50, 250, 50, 150}},      // end moved on
  };
  for (const Case& c : cases) {
    // The band is parked away from both start points, so the press hits no part and begins a new
    // selection.
    preview->SetBandPos(RECT{250, 200, 350, 280});
    Drag(c.from, c.to);
    EXPECT_EQ(preview->GetHitPart(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(preview->m_nImageMargins[i], c.image_margins[i]) << i;
    EXPECT_TRUE(same(band->GetPos(), RECT{250, 200, 350, 280})) << "the band waits for the next placement";
    Place();
    const RECT b = band->GetPos();
    EXPECT_TRUE(same(b, c.placed)) << b.left << "," << b.top << "," << b.right << "," << b.bottom;
  }
}

TEST_F(CutBand, HitsByPartAndEdgeOnlyMask) {
  preview->SetBandPos(RECT{50, 50, 150, 150});
  struct Case {
    bool edge_only;
    WORD mask;
    POINT point;
    int part;
  };
  // The band spans 50 to 150 both ways. With all edges on, 2 pixels outside still hits and 8 does
  // not. In edge-only mode the reach is wider and runs along the whole cut line, so (300, 150)
  // hits the bottom edge far beside the band. Corners and the inside do not answer there: with
  // mask 4 the point (52, 52) is the left edge.
  const Case cases[] = {
      {false, 15, {52, 52}, kBandPartTopLeft},
      {false, 15, {148, 52}, kBandPartTopRight},
      {false, 15, {148, 148}, kBandPartBottomRight},
      {false, 15, {52, 148}, kBandPartBottomLeft},
      {false, 15, {100, 52}, kBandPartTop},
      {false, 15, {100, 152}, kBandPartBottom},
      {false, 15, {48, 100}, kBandPartLeft},
      {false, 15, {152, 100}, kBandPartRight},
      {false, 15, {100, 100}, kBandPartInside},
      {false, 15, {300, 150}, 0},
      {false, 15, {100, 158}, 0},
      {true, 2, {100, 145}, kBandPartBottom},
      {true, 2, {100, 158}, kBandPartBottom},
      {true, 2, {300, 150}, kBandPartBottom},
      {true, 2, {100, 55}, 0},
      {true, 2, {52, 52}, 0},
      {true, 2, {100, 100}, 0},
      {true, 4, {52, 52}, kBandPartLeft},
  };
  for (const Case& c : cases) {
    band->SetEdgeOnlyMode(c.edge_only);
    preview->SetEdgeMask(c.mask);
    EXPECT_EQ(preview->HitTestBand(c.point.x, c.point.y), c.part)
        << c.edge_only << " " << c.mask << " (" << c.point.x << "," << c.point.y << ")";
  }
  // The same point was an inside hit in the table, so the 0 comes from the control not being
  // interactive.
  preview->m_nInteractive = 0;
  band->SetEdgeOnlyMode(false);
  EXPECT_EQ(preview->HitTestBand(100, 100), 0);
}

TEST_F(CutBand, EdgesNeverReachTheBorderAndPartsAreKeptInside) {
  preview->SetBandPos(RECT{50, 50, 150, 150});
  // The press picks the part, and the moves that follow keep dragging it wherever the pointer
  // goes.
  Send(*preview, dui::UIEVENT_BUTTONDOWN, POINT{100, 148}, dui::MK_LBUTTON);
  ASSERT_EQ(preview->GetHitPart(), kBandPartBottom);
  Send(*preview, dui::UIEVENT_MOUSEMOVE, POINT{100, 320}, dui::MK_LBUTTON);
  EXPECT_TRUE(same(band->GetPos(), RECT{50, 50, 150, 150})) << "onto the border is refused";
  // The edge takes the pointer's own y. Adding the travel from 148 to 299 to the old bottom of 150
  // would give 301.
  Send(*preview, dui::UIEVENT_MOUSEMOVE, POINT{100, 299}, dui::MK_LBUTTON);
  EXPECT_TRUE(same(band->GetPos(), RECT{50, 50, 150, 299}));
  Send(*preview, dui::UIEVENT_BUTTONUP, POINT{100, 299});
  EXPECT_EQ(preview->GetHitPart(), 0);

  preview->SetImageInset(20);
  // x = 5 is raised to the inset of 20, while the top and right edges, which this corner does not
  // own, keep their values.
  const RECT moved = preview->DragBandPart(5, 200, kBandPartBottomLeft);
  EXPECT_TRUE(same(moved, RECT{20, 50, 150, 200}));
  // The left edge at 10 lies before the inset of 20, so both sides shift by 10 and the width stays
  // 90.
  preview->SetBandPos(RECT{10, 50, 100, 150});
  EXPECT_TRUE(same(preview->DragBandPart(0, 0, kBandPartInside), RECT{20, 50, 110, 150})) << "moved, not shrunk";
}

TEST_F(CutBand, CutLinesPackedByMaskAndClearedWithMaskZero) {
  preview->SetBandPos(RECT{50, 60, 150, 160});
  preview_test::Paint(*root);
  // Held by reference, so the later checks see what each paint leaves in the container's own list.
  const std::vector<RECT>& lines = root->GetCutLines();
  ASSERT_EQ(lines.size(), 4u);
  // A line is a rectangle without thickness that crosses the whole container. The order is top,
  // bottom, left, right.
  EXPECT_TRUE(same(lines[0], RECT{0, 60, 400, 60}));
  EXPECT_TRUE(same(lines[1], RECT{0, 160, 400, 160}));
  EXPECT_TRUE(same(lines[2], RECT{50, 0, 50, 300}));
  EXPECT_TRUE(same(lines[3], RECT{150, 0, 150, 300}));
  // Lines switched off leave no gap: left moves up to second place and the unused entries at the
  // end are empty, with the size still 4.
  preview->SetEdgeMask(kCutLineLeft | kCutLineTop);
  preview_test::Paint(*root);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(same(lines[0], RECT{0, 60, 400, 60}));
  EXPECT_TRUE(same(lines[1], RECT{50, 0, 50, 300}));
  EXPECT_TRUE(same(lines[2], RECT{}));
  EXPECT_TRUE(same(lines[3], RECT{}));
  preview->SetEdgeMask(0);
  preview_test::Paint(*root);
  EXPECT_TRUE(root->GetCutLines().empty());

  // The former container is gone after this, so its list is fetched anew from root below.
  Build(PreviewOwnerKind::kHueContrast);
  preview->SetBandPos(RECT{50, 60, 150, 160});
  preview_test::Paint(*root);
  EXPECT_TRUE(root->GetCutLines().empty()) << "only the cut windows' previews hand lines";
}

// The window library keeps rectangles the right way round; a band reporting an inverted one
// stands for a band control that does not.
class InvertedBand : public RubberBandControl {
 public:
  // Reports the fixed rectangle whatever position the layout assigns, which gives the overlay a
  // height of 100 - 200 = -100.
  const RECT& GetPos() const override { return m_inverted; }
  RECT m_inverted{100, 200, 300, 100};
};

TEST_F(CutBand, DarkensOutsideTheBand) {
  preview->SetHandleMask(0xFF);
  preview->SetBandPos(RECT{100, 100, 300, 200});
  QImage picture = preview_test::Paint(*root);
  // The point lies in the white half above the band, so its grey value of 255 can only fall
  // through the overlay.
  EXPECT_LT(qGray(picture.pixel(350, 50)), 100) << "darkened";
  EXPECT_EQ(picture.pixel(250, 150), qRgb(255, 255, 255)) << "inside untouched";
  preview->m_nInteractive = 0;
  preview->SetBandPos(RECT{100, 100, 300, 200});
  picture = preview_test::Paint(*root);
  EXPECT_EQ(picture.pixel(350, 50), qRgb(255, 255, 255)) << "no overlay when not interactive";
}

TEST(CutBandOverlay, NegativeHeightPaintsNothing) {
  preview_test::TempFolder folder;
  ImageControlEx2 preview;
  auto* band = new InvertedBand;
  band->SetFloat(true);
  preview.Add(band);
  preview.SetRubberBand(band);
  preview.SetPos(RECT{0, 0, 400, 300});
  preview.SetImageFile(folder.Write("white.png", cv::Mat(300, 400, CV_8UC3, cv::Scalar(255, 255, 255))), 400, 300, 0);
  preview.SetMode(39);
  // The same point is darkened for a proper band, so white here shows that the overlay was left
  // out.
  EXPECT_EQ(preview_test::Paint(preview).pixel(350, 50), qRgb(255, 255, 255));
}

TEST_F(CutBand, GoldenScreenshot) {
  preview->SetHandleMask(0xFF);
  // The band crosses x = 200, so the golden picture shows both halves of the page inside and
  // outside it.
  preview->SetBandPos(RECT{60, 40, 330, 250});
  EXPECT_TRUE(preview_test::MatchesGolden(QStringLiteral("cut_band"), preview_test::Paint(*root)));
}

}  // namespace
