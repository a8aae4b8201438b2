// Layouts place controls where skins say; FindControl finds them by name and by point.
#include "test_support.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace dui::test {
namespace {

// One expected rectangle for a named control, as left, top, right, bottom. The coordinates are
// those of the window, not of the parent layout: a child at the start of a row inset by 10 is
// expected at 10,10, not 0,0.
struct Placement {
  const char* name;
  RECT expected;
};

// Looks each control up by name and compares its whole rectangle. The ASSERT inside returns only
// from this helper: an unknown name skips the rest of the list, but the calling test runs on.
void ExpectPlacements(SkinWindow& window, std::initializer_list<Placement> placements) {
  for (const Placement& p : placements) {
    CControlUI* control = window.Find(QString::fromLatin1(p.name));
    ASSERT_NE(control, nullptr) << p.name;
    const RECT rc = control->GetPos();
    EXPECT_TRUE(EqualRect(rc, p.expected))
        << p.name << ": " << rc.left << ',' << rc.top << ',' << rc.right << ',' << rc.bottom;
  }
}

// Down the column, the inset leaves 280 of 300. The row takes 40, "clamped" is raised from 10 to
// its minimum of 30, and two gaps take 10, so "fill" gets 200: 55 to 255. The floating control
// uses its own pos and costs the others neither space nor a gap. Across the row, "auto1" starts at
// 10 + 100 + 4 + 6 = 120, and its top and bottom padding cuts it to 12 to 48. What "auto2" gives
// up at its cap of 50 stays empty rather than going to "auto1".
TEST(Layout, LinesShareTheirSpaceAfterFixedSizesPaddingAndInsets) {
  SkinWindow window(
      QStringLiteral(R"(<Window size="400,300"><VerticalLayout name="root" inset="10,10,10,10" childpadding="5">
      <HorizontalLayout name="row" height="40" childpadding="4">
        <Button name="fixed" width="100"/>
        <Button name="auto1" padding="6,2,0,2"/>
        <Button name="auto2" maxwidth="50"/>
      </HorizontalLayout>
      <Label name="fill"/>
      <Label name="clamped" height="10" minheight="30"/>
      <Control name="float" float="true" pos="20,30,70,50"/>
    </VerticalLayout></Window>)"));
  // The positions are read straight after this, so opening the window has to lay the skin out as
  // well.
  ASSERT_TRUE(window.Open());
  // Row: 380 wide; 100 fixed, 2 gaps of 4, 6 left padding: 266 left for two shares of 133,
  // the second share capped at 50.
  ExpectPlacements(window, {{"row", {10, 10, 390, 50}},
                            {"fixed", {10, 10, 110, 50}},
                            {"auto1", {120, 12, 253, 48}},
                            {"auto2", {257, 10, 307, 50}},
                            {"fill", {10, 55, 390, 255}},
                            {"clamped", {10, 260, 390, 290}},
                            {"float", {20, 30, 70, 50}}});
}

// "narrow" leaves 300 of 400 over and so starts at 150. The buttons need 96 + 8 + 96 = 200, so
// aligned right they run from 200 to 400. Their row spans 20 to 60, and each is centred in it by
// its own height: 30 leaves 5 above and below, 36 leaves 2.
TEST(Layout, ChildrenThatLeaveSpaceOverFollowTheAlignment) {
  SkinWindow window(QStringLiteral(R"(<Window size="400,200"><VerticalLayout childalign="center">
      <Label name="narrow" width="100" height="20"/>
      <HorizontalLayout name="buttons" height="40" childalign="right" childvalign="vcenter" childpadding="8">
        <Button name="cancel" width="96" height="30"/><Button name="ok" width="96" height="36"/>
      </HorizontalLayout>
      <HorizontalLayout height="40" childalign="center"><Button name="grow"/><Button name="fixed" width="50"/></HorizontalLayout>
    </VerticalLayout></Window>)"));
  ASSERT_TRUE(window.Open());
  ExpectPlacements(window, {{"narrow", {150, 0, 250, 20}},
                            {"cancel", {200, 25, 296, 55}},
                            {"ok", {304, 22, 400, 58}},
                            {"grow", {0, 60, 350, 100}},  // a line that fills its space has nothing to align
                            {"fixed", {350, 60, 400, 100}}});
}

// "rest" gets what the fixed heights leave: 200 - 50 - 60 = 90, from 50 to 140. With "top" hidden
// it grows to 140 and starts at 0, while the tabs stay at 140 to 200.
TEST(Layout, HiddenControlsGiveUpTheirSpaceAndTabsShowOnePage) {
  SkinWindow window(QStringLiteral(R"(<Window size="200,200"><VerticalLayout>
      <Label name="top" height="50"/><Label name="rest"/>
      <TabLayout name="tabs" height="60"><Label name="p0"/><Label name="p1"/></TabLayout>
    </VerticalLayout></Window>)"));
  ASSERT_TRUE(window.Open());
  ExpectPlacements(window, {{"rest", {0, 50, 200, 140}}});
  window.Find(QStringLiteral("top"))->SetVisible(false);
  // Visibility changes what the layout hands out, so a layout pass has to run before the new
  // rectangles are read.
  window.GetPaintManager().UpdateLayout();
  ExpectPlacements(window, {{"rest", {0, 0, 200, 140}}});

  // The cast is unchecked: the name "tabs" has to belong to a TabLayout in the skin above.
  auto* tabs = static_cast<CTabLayoutUI*>(window.Find(QStringLiteral("tabs")));
  EXPECT_EQ(tabs->GetCurSel(), 0);
  EXPECT_TRUE(window.Find(QStringLiteral("p0"))->IsVisible());
  EXPECT_FALSE(window.Find(QStringLiteral("p1"))->IsVisible());
  ASSERT_TRUE(tabs->SelectItem(1));
  // The two pages have the indexes 0 and 1, so 2 is refused, and page 1 stays the one shown, as
  // its placement below confirms.
  EXPECT_FALSE(tabs->SelectItem(2));
  window.GetPaintManager().UpdateLayout();
  EXPECT_FALSE(window.Find(QStringLiteral("p0"))->IsVisible());
  ExpectPlacements(window, {{"p1", {0, 140, 200, 200}}});
}

// The row covers y 0 to 100 with "left" at x 0 to 100 and "passive" at 100 to 200. "under" fills
// the rest below, and "over" floats on top of it.
TEST(Layout, FindControlByNameAndByPoint) {
  SkinWindow window(QStringLiteral(R"(<Window size="300,200"><VerticalLayout name="root">
      <HorizontalLayout name="row" height="100">
        <Button name="left" width="100"/>
        <Label name="passive" width="100" mouse="false"/>
        <Button name="hidden" width="100" visible="false"/>
      </HorizontalLayout>
      <Control name="under"/>
      <Button name="over" float="true" pos="50,150,150,190"/>
    </VerticalLayout></Window>)"));
  ASSERT_TRUE(window.Open());
  CPaintManagerUI& pm = window.GetPaintManager();
  EXPECT_EQ(pm.FindControl(QStringLiteral("nope")), nullptr);
  // A null name stands for a point where no control may be found.
  struct Probe {
    POINT pt;
    const char* name;
  };
  // The point 60,160 lies in both "under" and "over", so it tells whether the floating control
  // wins; 200,160 is past the right edge of "over" at 150 and reaches "under".
  for (const Probe& probe : {Probe{{10, 10}, "left"},   // a button
                             Probe{{150, 10}, "row"},   // a label without mouse falls through to its row
                             Probe{{250, 10}, "row"},   // the hidden button does not count
                             Probe{{60, 160}, "over"},  // a floating control lies on top
                             Probe{{200, 160}, "under"}, Probe{{500, 500}, nullptr}}) {  // outside the window
    CControlUI* found = pm.FindControl(probe.pt);
    if (!probe.name) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr) << probe.name;
    EXPECT_EQ(found->GetName(), QString::fromLatin1(probe.name));
  }
  // Renaming and removing keep the name lookup right.
  CControlUI* left = pm.FindControl(QStringLiteral("left"));
  // The name lookup has to drop the old name as well as learn the new one, or "left" would still
  // find the button.
  left->SetName(QStringLiteral("renamed"));
  EXPECT_EQ(pm.FindControl(QStringLiteral("left")), nullptr);
  EXPECT_EQ(pm.FindControl(QStringLiteral("renamed")), left);
  // From here on only the name is looked up; the pointer is not used again after its control was
  // removed.
  static_cast<CContainerUI*>(pm.FindControl(QStringLiteral("row")))->Remove(left);
  EXPECT_EQ(pm.FindControl(QStringLiteral("renamed")), nullptr);
}

TEST(Layout, TallListsScrollWithTheWheel) {
  QString items;
  // arg() replaces both %1 marks with the same number, so the names run from i0 to i19.
  for (int i = 0; i < 20; ++i) items += QStringLiteral("<ListLabelElement name=\"i%1\" text=\"item %1\"/>").arg(i);
  SkinWindow window(
      QStringLiteral("<Window size=\"200,150\"><List name=\"list\" itemheight=\"30\">%1</List></Window>").arg(items));
  ASSERT_TRUE(window.Open());
  auto* list = static_cast<CListUI*>(window.Find(QStringLiteral("list")));
  ASSERT_NE(list->GetVerticalScrollBar(), nullptr);
  EXPECT_TRUE(list->GetVerticalScrollBar()->IsVisible());
  // Twenty items of 30 make 600, of which 150 show at once, leaving 450 to scroll.
  EXPECT_EQ(list->GetScrollRange().cy, 20 * 30 - 150);
  QTest::mouseMove(window.GetWidget(), QPoint(50, 50));
  // A negative vertical angle turns the wheel towards the user, which scrolls down. How far one
  // step goes is left open: only the direction is checked below.
  QWheelEvent wheel(QPointF(50, 50), window.GetWidget()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(window.GetWidget(), &wheel);
  EXPECT_GT(list->GetScrollPos().cy, 0);
  // Scrolling moves the items themselves, so the first one now starts above the window.
  EXPECT_LT(window.Find(QStringLiteral("i0"))->GetPos().top, 0);
  list->EndDown();
  EXPECT_EQ(list->GetScrollPos().cy, list->GetScrollRange().cy);
  // At the end of the range the last item's bottom is 600 - 450 = 150, flush with the window's
  // lower edge.
  EXPECT_EQ(window.Find(QStringLiteral("i19"))->GetPos().bottom, 150);
  // Selecting with the keyboard brings the item into view.
  list->SelectItem(0);
  EXPECT_EQ(list->GetScrollPos().cy, 0);
}

}  // namespace
}  // namespace dui::test
