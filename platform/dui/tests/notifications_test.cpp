// Notifications reach the window in the order a user's actions imply.
#include "test_support.h"

#include <dui/rich_edit.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace dui::test {
namespace {

// The skin most tests here share, and several depend on its details: "a" starts selected and
// follows "btn" in the tab order, group "g" has three members, the slider runs from 0 to 100 and
// starts at 10, the list holds two items, and only "menu_label" asks for a context menu. Changing
// one of these changes expected results below.
const char* const kControls = R"(<Window size="400,300"><VerticalLayout>
  <HorizontalLayout height="30">
    <Button name="btn" text="Go" width="80"/>
    <Option name="a" group="g" text="A" width="60" selected="true"/>
    <Option name="b" group="g" text="B" width="60"/>
    <Option name="c" group="g" text="C" width="60"/>
    <CheckBox name="check" text="Check" width="80"/>
  </HorizontalLayout>
  <HorizontalLayout height="30">
    <Edit name="edit" width="150"/>
    <Combo name="combo" width="120"><ListLabelElement text="one"/><ListLabelElement text="two"/></Combo>
    <Label name="menu_label" text="menu" menu="true" width="60"/>
  </HorizontalLayout>
  <Slider name="slider" height="24" min="0" max="100" value="10"/>
  <List name="list" height="90"><ListLabelElement name="i0" text="zero"/><ListLabelElement name="i1" text="one"/></List>
  <Control/>
</VerticalLayout></Window>)";

TEST(Notifications, ButtonClickAndWindowInitAfterLayout) {
  SkinWindow window(QString::fromUtf8(kControls));
  RECT rootAtInit{};
  // The handler has to be in place before Open(), because the window sends windowinit while it
  // opens.
  window.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType == u"windowinit") rootAtInit = msg.pSender->GetPos();
  };
  ASSERT_TRUE(window.Open());
  // Entries read "type:sender name". The sender is the root layout, which has no name in this
  // skin, so nothing follows the colon.
  EXPECT_EQ(window.notifications.front(), u"windowinit:");
  // A width of 400 inside the handler shows that the layout was done before the notification went
  // out.
  EXPECT_EQ(rootAtInit.right - rootAtInit.left, 400);
  Click(window, window.Find(QStringLiteral("btn")));
  EXPECT_EQ(window.Of(QStringLiteral("click")), std::vector<QString>{QStringLiteral("btn")});
}

TEST(Notifications, OptionGroupClickComesBeforeTheSelectionChanges) {
  SkinWindow window(QString::fromUtf8(kControls));
  ASSERT_TRUE(window.Open());
  auto* a = static_cast<COptionUI*>(window.Find(QStringLiteral("a")));
  auto* b = static_cast<COptionUI*>(window.Find(QStringLiteral("b")));
  // Starts as true so that the check below also fails if the click never reaches the handler.
  bool selectedAtClick = true;
  window.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType == u"click" && msg.pSender == b) selectedAtClick = b->IsSelected();
  };
  // Drops what opening the window reported, so that the whole list can be compared and not just
  // its end.
  window.notifications.clear();
  Click(window, b);
  EXPECT_FALSE(selectedAtClick);
  // Comparing the full list proves the order, and also that "a" sends nothing when it loses the
  // selection.
  EXPECT_EQ(window.notifications, (std::vector<QString>{QStringLiteral("setfocus:b"), QStringLiteral("click:b"),
                                                        QStringLiteral("selectchanged:b")}));
  EXPECT_TRUE(b->IsSelected());
  EXPECT_FALSE(a->IsSelected());  // deselected silently
  ASSERT_NE(window.GetPaintManager().GetOptionGroup(QStringLiteral("g")), nullptr);
  // The group holds a, b and c, whichever of them is selected.
  EXPECT_EQ(window.GetPaintManager().GetOptionGroup(QStringLiteral("g"))->size(), 3u);

  // Clicking the selected member again only clicks.
  window.notifications.clear();
  Click(window, b);
  // The button already has the focus and the selection, so neither setfocus nor selectchanged is
  // sent again.
  EXPECT_EQ(window.notifications, std::vector<QString>{QStringLiteral("click:b")});
  EXPECT_TRUE(b->IsSelected());
}

// The handler records the state as each click arrives, before the toggle: the first click sees
// false and turns the box on, the second sees true and turns it off. That leaves it unchecked
// after two selectchanged notifications.
TEST(Notifications, CheckBoxTogglesAfterItsClick) {
  SkinWindow window(QString::fromUtf8(kControls));
  ASSERT_TRUE(window.Open());
  auto* check = static_cast<CCheckBoxUI*>(window.Find(QStringLiteral("check")));
  std::vector<bool> stateAtClick;
  window.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType == u"click") stateAtClick.push_back(check->GetCheck());
  };
  Click(window, check);
  Click(window, check);
  EXPECT_EQ(stateAtClick, (std::vector<bool>{false, true}));
  EXPECT_FALSE(check->GetCheck());
  EXPECT_EQ(window.Of(QStringLiteral("selectchanged")).size(), 2u);
}

// When the focus moves, the old control's killfocus comes first, then the new one's setfocus, and
// only then the click. The second half sets the focus in code and steps with SetNextTabControl():
// true goes on from "btn" to "a", the next control in the skin, and false goes back.
TEST(Notifications, FocusMovesWithClicksAndTab) {
  SkinWindow window(QString::fromUtf8(kControls));
  ASSERT_TRUE(window.Open());
  window.notifications.clear();
  Click(window, window.Find(QStringLiteral("btn")));
  Click(window, window.Find(QStringLiteral("check")));
  EXPECT_EQ(window.notifications,
            (std::vector<QString>{QStringLiteral("setfocus:btn"), QStringLiteral("click:btn"),
                                  QStringLiteral("killfocus:btn"), QStringLiteral("setfocus:check"),
                                  QStringLiteral("click:check"), QStringLiteral("selectchanged:check")}));
  CPaintManagerUI& pm = window.GetPaintManager();
  pm.SetFocus(window.Find(QStringLiteral("btn")));
  pm.SetNextTabControl(true);
  EXPECT_EQ(pm.GetFocus(), window.Find(QStringLiteral("a")));
  pm.SetNextTabControl(false);
  EXPECT_EQ(pm.GetFocus(), window.Find(QStringLiteral("btn")));
}

TEST(Notifications, QueuedNotificationsArriveAfterTheDirectOnes) {
  SkinWindow window(QString::fromUtf8(kControls));
  ASSERT_TRUE(window.Open());
  window.notifications.clear();
  CPaintManagerUI& pm = window.GetPaintManager();
  // The last argument queues the notification. It is sent first but has to arrive second, once the
  // event loop runs.
  pm.SendNotify(window.Find(QStringLiteral("btn")), QStringLiteral("later"), 0, 0, true);
  pm.SendNotify(window.Find(QStringLiteral("btn")), QStringLiteral("now"), 0, 0, false);
  // No events have been processed since the two calls, so only the direct notification can be in
  // the list yet.
  EXPECT_EQ(window.notifications, std::vector<QString>{QStringLiteral("now:btn")});
  ASSERT_TRUE(WaitUntil([&] { return window.notifications.size() == 2; }));
  EXPECT_EQ(window.notifications.back(), u"later:btn");

  // A control removed before its queued notification is delivered takes it along.
  auto* list = static_cast<CListUI*>(window.Find(QStringLiteral("list")));
  pm.SendNotify(list->GetItemAt(0), QStringLiteral("gone"), 0, 0, true);
  list->RemoveAt(0);
  // There is no condition to wait for when nothing should happen, so the queue simply gets a fixed
  // time in which it could have delivered.
  QTest::qWait(50);
  EXPECT_TRUE(window.Of(QStringLiteral("gone")).empty());
}

// Keys go to the native edit field inside the control. Each typed character reports one
// textchanged, so "ab" gives two, and Return reports itself without counting as a change.
TEST(Notifications, EditReportsTypedTextAndReturn) {
  SkinWindow window(QString::fromUtf8(kControls));
  ASSERT_TRUE(window.Open());
  auto* edit = static_cast<CEditUI*>(window.Find(QStringLiteral("edit")));
  ASSERT_NE(edit->GetNativeEdit(), nullptr);
  QTest::keyClicks(edit->GetNativeEdit(), QStringLiteral("ab"));
  QTest::keyClick(edit->GetNativeEdit(), Qt::Key_Return);
  EXPECT_EQ(edit->GetText(), u"ab");
  EXPECT_EQ(window.Of(QStringLiteral("textchanged")).size(), 2u);
  EXPECT_EQ(window.Of(QStringLiteral("return")).size(), 1u);
  edit->SetText(QStringLiteral("set in code"));
  EXPECT_EQ(edit->GetNativeEdit()->text(), u"set in code");
  // Still the two from typing: text set in code reaches the native field but is not reported as a
  // change.
  EXPECT_EQ(window.Of(QStringLiteral("textchanged")).size(), 2u);
}

// The line break counts towards maxchar: "ab", the break and "cde" make six, so "f" and "g" are
// refused. That also gives six textchanged notifications, one for each character taken and none
// for the two refused. Return starts a new line here and is not reported as "return".
TEST(Notifications, RichEditTakesLinesReportsChangesAndKeepsItsLimit) {
  SkinWindow window(QStringLiteral(R"(<Window size="300,200"><VerticalLayout>
    <RichEdit name="notes" height="80" maxchar="6"/><Edit name="next" height="30"/><Control/>
  </VerticalLayout></Window>)"));
  ASSERT_TRUE(window.Open());
  auto* notes = static_cast<CRichEditUI*>(window.Find(QStringLiteral("notes")));
  ASSERT_NE(notes->GetNativeEdit(), nullptr);
  QTest::keyClicks(notes->GetNativeEdit(), QStringLiteral("ab"));
  QTest::keyClick(notes->GetNativeEdit(), Qt::Key_Return);
  QTest::keyClicks(notes->GetNativeEdit(), QStringLiteral("cdefg"));
  EXPECT_EQ(notes->GetText(), u"ab\ncde");
  EXPECT_EQ(window.Of(QStringLiteral("return")).size(), 0u);
  EXPECT_EQ(window.Of(QStringLiteral("textchanged")).size(), 6u);

  // A surrogate pair at the limit is dropped whole rather than split.
  notes->SetText(QStringLiteral("abcde") + QString::fromUcs4(U"\U0001F600"));
  EXPECT_EQ(notes->GetText(), u"abcde");
  EXPECT_EQ(notes->GetNativeEdit()->toPlainText(), u"abcde");
  EXPECT_EQ(window.Of(QStringLiteral("textchanged")).size(), 6u);

  // Tab leaves the field for the next control instead of typing a tab.
  notes->SetFocus();
  QTest::keyClick(notes->GetNativeEdit(), Qt::Key_Tab);
  EXPECT_EQ(window.GetPaintManager().GetFocus(), window.Find(QStringLiteral("next")));
  EXPECT_EQ(notes->GetText(), u"abcde");
}

// The selection is reported by the list, while click and double click are reported by the item,
// hence the different sender names in the expected values.
TEST(Notifications, ListItemsReportClickSelectAndDoubleClick) {
  SkinWindow window(QString::fromUtf8(kControls));
  ASSERT_TRUE(window.Open());
  auto* list = static_cast<CListUI*>(window.Find(QStringLiteral("list")));
  window.notifications.clear();
  Click(window, window.Find(QStringLiteral("i1")));
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_EQ(window.Of(QStringLiteral("itemselect")), std::vector<QString>{QStringLiteral("list")});
  EXPECT_EQ(window.Of(QStringLiteral("itemclick")), std::vector<QString>{QStringLiteral("i1")});
  DoubleClick(window, window.Find(QStringLiteral("i0")));
  EXPECT_EQ(list->GetCurSel(), 0);
  EXPECT_EQ(window.Of(QStringLiteral("itemdbclick")), std::vector<QString>{QStringLiteral("i0")});
}

// The click reports dropdown and opens a native list below the window's widget. Choosing its
// second row sets the index and the text and sends itemselect in the combo's name.
TEST(Notifications, ComboDropsDownAndReportsTheChosenItem) {
  SkinWindow window(QString::fromUtf8(kControls));
  ASSERT_TRUE(window.Open());
  auto* combo = static_cast<CComboUI*>(window.Find(QStringLiteral("combo")));
  Click(window, combo);
  EXPECT_EQ(window.Of(QStringLiteral("dropdown")), std::vector<QString>{QStringLiteral("combo")});
  ASSERT_TRUE(combo->IsDroppedDown());
  auto* popup = window.GetWidget()->findChild<QListWidget*>();
  ASSERT_NE(popup, nullptr);
  // Item views take mouse input on their viewport, and visualItemRect() gives the row in that
  // widget's coordinates.
  QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualItemRect(popup->item(1)).center());
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(combo->GetText(), u"two");
  EXPECT_EQ(window.Of(QStringLiteral("itemselect")), std::vector<QString>{QStringLiteral("combo")});
  // The popup may close only after events have run, so this waits instead of checking at once.
  EXPECT_TRUE(WaitUntil([&] { return !combo->IsDroppedDown(); }));
}

// As a pointer does it: the press drops the list down and the popup takes the release; once a row
// is chosen the pointer hovers over the window's controls again and the combo no longer shows hot.
TEST(Notifications, AfterAChoiceFromTheDropDownThePointerHoversAgain) {
  SkinWindow window(QString::fromUtf8(kControls));
  ASSERT_TRUE(window.Open());
  auto* combo = static_cast<CComboUI*>(window.Find(QStringLiteral("combo")));
  auto* button = static_cast<CButtonUI*>(window.Find(QStringLiteral("btn")));
  QTest::mouseMove(window.GetWidget(), CenterOf(combo));
  // Only a press is sent, with no release to the window, because the opened popup takes the
  // release.
  QTest::mousePress(window.GetWidget(), Qt::LeftButton, {}, CenterOf(combo));
  ASSERT_TRUE(combo->IsDroppedDown());
  auto* popup = window.GetWidget()->findChild<QListWidget*>();
  ASSERT_NE(popup, nullptr);
  QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualItemRect(popup->item(1)).center());
  ASSERT_TRUE(WaitUntil([&] { return !combo->IsDroppedDown(); }));
  EXPECT_EQ(combo->GetText(), u"two");
  QTest::mouseMove(window.GetWidget(), CenterOf(button));
  // The state is a set of flags, so only the hot bit is tested and others may be set beside it.
  EXPECT_TRUE(button->GetButtonState() & UISTATE_HOT);
}

// The drop-down closes as any popup does, leaving the choice as it was; the window answers again.
TEST(Notifications, ComboDropDownClosesOnEscapeAndOnAClickOutsideIt) {
  SkinWindow window(QString::fromUtf8(kControls));
  ASSERT_TRUE(window.Open());
  auto* combo = static_cast<CComboUI*>(window.Find(QStringLiteral("combo")));
  // Each way gets the open popup and closes it without choosing a row; the loop below runs the
  // same checks for both.
  const struct {
    const char* way;
    std::function<void(QWidget* popup)> close;
  } ways[] = {
      {"Escape",
       [](QWidget* popup) { QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape); }},
      {"a click outside",
       [&](QWidget* popup) {
         // An open popup receives clicks outside itself too, so the window's point 5,5 is
         // translated into the popup's coordinates and sent there. That point lies over "btn",
         // which must not react to the closing click.
         QTest::mouseClick(popup, Qt::LeftButton, {},
                           popup->mapFromGlobal(window.GetWidget()->mapToGlobal(QPoint(5, 5))));
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    // Cleared on every round, since the click check at the end expects exactly one entry.
    window.notifications.clear();
    const int chosen = combo->GetCurSel();
    Click(window, combo);
    ASSERT_TRUE(combo->IsDroppedDown());
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    way.close(popup);
    // Both have to be over before the next click: the combo must know its list is closed, and Qt
    // must have no popup left that would take the input.
    EXPECT_TRUE(WaitUntil([&] { return !combo->IsDroppedDown() && !QApplication::activePopupWidget(); }));
    EXPECT_EQ(combo->GetCurSel(), chosen);
    EXPECT_TRUE(window.Of(QStringLiteral("itemselect")).empty());
    Click(window, window.Find(QStringLiteral("btn")));
    // A single entry shows that the window answers again, and that the click which closed the
    // popup did not press the button too.
    EXPECT_EQ(window.Of(QStringLiteral("click")), std::vector<QString>{QStringLiteral("btn")});
  }
}

// Items the window hid are not offered: the drop-down lists the shown ones, a row chooses its own
// item, and the arrow keys pass over the hidden ones.
TEST(Notifications, AComboOffersOnlyTheItemsTheWindowShows) {
  // Hidden items keep their index: PDF is 0, Word 1, Excel 2 and Text 3. The combo counts in
  // these, while the popup counts only the rows it shows.
  SkinWindow window(QStringLiteral(R"(<Window size="300,100"><HorizontalLayout height="30">
    <Combo name="formats" width="160"><ListLabelElement text="PDF" visible="false"/>
      <ListLabelElement text="Word" selected="true"/><ListLabelElement text="Excel" visible="false"/>
      <ListLabelElement text="Text"/></Combo></HorizontalLayout></Window>)"));
  ASSERT_TRUE(window.Open());
  auto* combo = static_cast<CComboUI*>(window.Find(QStringLiteral("formats")));
  ASSERT_EQ(combo->GetCurSel(), 1);
  Click(window, combo);
  ASSERT_TRUE(combo->IsDroppedDown());
  auto* popup = window.GetWidget()->findChild<QListWidget*>();
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->count(), 2);
  EXPECT_EQ(popup->item(0)->text(), u"Word");
  EXPECT_EQ(popup->item(1)->text(), u"Text");
  // Word is item 1 of the combo but row 0 of the popup, so the current row has to be converted.
  EXPECT_EQ(popup->currentRow(), 0);
  QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualItemRect(popup->item(1)).center());
  // Row 1 is Text, item 3. Using the row as the index would give 1, Word.
  EXPECT_EQ(combo->GetCurSel(), 3);
  EXPECT_EQ(combo->GetText(), u"Text");
  EXPECT_TRUE(WaitUntil([&] { return !combo->IsDroppedDown(); }));
  const struct {
    int key;
    int chosen;
  } keys[] = {{0x26, 1}, {0x26, 1}, {0x28, 3}, {0x28, 3}};
  // The steps start from item 3. The first key goes to 1, past the hidden 2, and then stays there
  // because 0 is hidden. The other key returns to 3 and stays at the end of the list.
  for (const auto& key : keys) {
    // The key event goes straight to the control, so the result does not depend on which widget
    // has the focus.
    TEventUI event;
    event.Type = UIEVENT_KEYDOWN;
    event.wParam = static_cast<WPARAM>(key.key);
    combo->Event(event);
    EXPECT_EQ(combo->GetCurSel(), key.chosen) << key.key;
  }
}

// A combo without items tells the window it was clicked and opens nothing that could hold the input.
TEST(Notifications, AnEmptyComboOpensNoDropDown) {
  SkinWindow window(QStringLiteral(R"(<Window size="300,100"><HorizontalLayout height="30">
    <Combo name="empty" width="120"/><Button name="btn" text="Go" width="80"/></HorizontalLayout></Window>)"));
  ASSERT_TRUE(window.Open());
  auto* combo = static_cast<CComboUI*>(window.Find(QStringLiteral("empty")));
  Click(window, combo);
  // The notification is sent even without items, which leaves the window a chance to react to the
  // click.
  EXPECT_EQ(window.Of(QStringLiteral("dropdown")), std::vector<QString>{QStringLiteral("empty")});
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  // With no popup open, the very next click has to reach the button.
  Click(window, window.Find(QStringLiteral("btn")));
  EXPECT_EQ(window.Of(QStringLiteral("click")), std::vector<QString>{QStringLiteral("btn")});
}

// Each click on the track moves the value and reports it once: 10 to 100, then 100 to 0.
TEST(Notifications, SliderReportsItsValueOnRelease) {
  SkinWindow window(QString::fromUtf8(kControls));
  ASSERT_TRUE(window.Open());
  auto* slider = static_cast<CSliderUI*>(window.Find(QStringLiteral("slider")));
  const RECT rc = slider->GetPos();
  // Two pixels short of the right edge must still give the full 100, and one pixel in from the
  // left must give 0, so both ends can be reached without hitting the outermost pixel.
  ClickAt(window, QPoint(rc.right - 2, (rc.top + rc.bottom) / 2));
  EXPECT_EQ(slider->GetValue(), 100);
  ClickAt(window, QPoint(rc.left + 1, (rc.top + rc.bottom) / 2));
  EXPECT_EQ(slider->GetValue(), 0);
  EXPECT_EQ(window.Of(QStringLiteral("valuechanged")).size(), 2u);
}

TEST(Notifications, ContextMenuOnlyWhereAsked) {
  SkinWindow window(QString::fromUtf8(kControls));
  ASSERT_TRUE(window.Open());
  for (const char* name : {"menu_label", "btn"}) {
    const QPoint local = CenterOf(window.Find(QString::fromLatin1(name)));
    // The message carries its point in screen coordinates, with x in the low and y in the high
    // half of lParam, so the control's centre is mapped to the screen first. Both controls get the
    // same message, but only the one with menu="true" may report it.
    window.SendMessage(
        WM_CONTEXTMENU, 0,
        MAKELPARAM(window.GetWidget()->mapToGlobal(local).x(), window.GetWidget()->mapToGlobal(local).y()));
  }
  EXPECT_EQ(window.Of(QStringLiteral("menu")), std::vector<QString>{QStringLiteral("menu_label")});
}

}  // namespace
}  // namespace dui::test
