// The control map: with ORVEX_CONTROL_MAP set a shown window writes where its controls are and
// what state they are in, keeps it current and removes it when it goes; without it nothing.
#include "test_support.h"

#include <test_support/temporary_folder.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace dui::test {
namespace {

// Checks the JSON file a window keeps about its controls. The fixture names a fresh folder in the
// environment before the test opens its window, and the helpers read and parse the file anew on
// each call, so WaitUntil can poll them until a change arrives. The tests count on this skin's
// numbers: the list is 60 high with four items of 30, one button is disabled, one is hidden and
// the check box starts selected.
const QString kSkin = QStringLiteral(R"(<Window><VerticalLayout name="root">
    <Label name="status" text="Ready" height="30"/>
    <HorizontalLayout height="30">
      <Button name="ok" text="OK"/><Button name="apply" text="Apply" enabled="false"/>
      <Button name="later" text="Later" visible="false"/>
    </HorizontalLayout>
    <CheckBox name="pdfa" text="PDF/A" height="24" selected="true"/>
    <Edit name="file" text="IMG_0001" height="24"/>
    <List name="pages" height="60">
      <ListLabelElement text="one" height="30"/><ListLabelElement text="two" height="30"/>
      <ListLabelElement text="three" height="30"/><ListLabelElement text="four" height="30"/>
    </List>
    <Control/></VerticalLayout></Window>)");

class ControlMapTest : public ::testing::Test {
 protected:
  // Runs before the test body, so the variable is in place when the window is made. The
  // environment belongs to the whole process, which is why TearDown clears it for the tests that
  // follow.
  void SetUp() override { setenv("ORVEX_CONTROL_MAP", m_folder.path().c_str(), 1); }
  void TearDown() override { unsetenv("ORVEX_CONTROL_MAP"); }

  QStringList Files() const {
    return QDir(QString::fromStdString(m_folder.path().string())).entryList({QStringLiteral("*.json")}, QDir::Files);
  }
  // Gives an empty object unless exactly one file is there and parses. Look-ups in it then yield
  // empty or false values instead of failing, so a poll that comes too early simply tries again.
  QJsonObject Map() const {
    const QStringList files = Files();
    if (files.size() != 1) return {};
    QFile file(QDir(QString::fromStdString(m_folder.path().string())).filePath(files.front()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
  }
  // The entries of the controls named name (a list's items have none: they go by index).
  static std::vector<QJsonObject> Entries(const QJsonObject& map, const QString& name) {
    // A missing name reads as an empty string, which equals QString(), so asking for QString()
    // collects the entries without a name.
    std::vector<QJsonObject> entries;
    for (const QJsonValue& value : map["controls"].toArray())
      if (value.toObject()["name"].toString() == name) entries.push_back(value.toObject());
    return entries;
  }
  // Names must be unique for this: no match and several matches both give an empty object.
  static QJsonObject Entry(const QJsonObject& map, const QString& name) {
    const std::vector<QJsonObject> entries = Entries(map, name);
    return entries.size() == 1 ? entries.front() : QJsonObject();
  }
  // Builds x, y, width and height in screen coordinates. A control at {0, 30, 150, 60} in a window
  // whose client starts at 40, 50 gives 40, 80, 150, 30. The control must exist, as the result of
  // Find is used unchecked.
  static QJsonArray ScreenRect(SkinWindow& window, const QString& name) {
    const RECT& rc = window.Find(name)->GetPos();
    const QPoint at = window.GetWidget()->mapToGlobal(QPoint(rc.left, rc.top));
    return {at.x(), at.y(), rc.right - rc.left, rc.bottom - rc.top};
  }

  // A new fixture object is made for each test, so no file from another test is counted.
  test_support::TemporaryFolder m_folder;
};

TEST_F(ControlMapTest, AShownWindowWritesItsControlsWhereTheScreenHasThem) {
  SkinWindow window(kSkin);
  ASSERT_TRUE(window.Open(300, 400));
  window.SetWindowPos(40, 50, 300, 400);
  // The expected rectangle is worked out again on each poll, so the wait ends only when the file
  // agrees with where the window is after the move.
  ASSERT_TRUE(WaitUntil([&] {
    return Entry(Map(), QStringLiteral("ok"))["rect"] == ScreenRect(window, QStringLiteral("ok"));
  })) << QJsonDocument(Map()).toJson().toStdString();
  const QJsonObject map = Map();
  EXPECT_EQ(map["class"].toString(), u"SkinWindow");
  EXPECT_EQ(map["title"].toString(), u"test");
  EXPECT_TRUE(map["visible"].toBool());
  // The position is asked of the widget rather than taken as 40, 50; only the size is held to
  // fixed numbers.
  EXPECT_EQ(map["rect"], (QJsonArray{window.GetWidget()->mapToGlobal(QPoint(0, 0)).x(),
                                     window.GetWidget()->mapToGlobal(QPoint(0, 0)).y(), 300, 400}));

  struct Expected {
    const char* name;
    const char* className;
    bool visible, enabled;
    const char* text;
  } const expected[] = {{"status", "LabelUI", true, true, "Ready"},  {"ok", "ButtonUI", true, true, "OK"},
                        {"apply", "ButtonUI", true, false, "Apply"}, {"later", "ButtonUI", false, true, "Later"},
                        {"pdfa", "CheckBoxUI", true, true, "PDF/A"}, {"file", "EditUI", true, true, "IMG_0001"}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const QJsonObject entry = Entry(map, QString::fromLatin1(e.name));
    EXPECT_EQ(entry["class"].toString(), QString::fromLatin1(e.className));
    EXPECT_EQ(entry["visible"].toBool(), e.visible);
    EXPECT_EQ(entry["enabled"].toBool(), e.enabled);
    EXPECT_EQ(entry["text"].toString(), QString::fromLatin1(e.text));
    // The hidden button must be listed with its class, text and state, but its rectangle is not
    // compared.
    if (e.visible) {
      EXPECT_EQ(entry["rect"], ScreenRect(window, QString::fromLatin1(e.name)));
    }
  }
  EXPECT_TRUE(Entry(map, QStringLiteral("pdfa"))["selected"].toBool());
  // The key is absent for a push button, which tells "cannot be selected" apart from "not
  // selected".
  EXPECT_FALSE(Entry(map, QStringLiteral("ok")).contains("selected"));
}

TEST_F(ControlMapTest, ListItemsGoByIndexAndShowOnlyWhatTheListLetsBeSeen) {
  SkinWindow window(kSkin);
  ASSERT_TRUE(window.Open(300, 400));
  auto* list = static_cast<CListUI*>(window.Find(QStringLiteral("pages")));
  list->SelectItem(1);
  ASSERT_TRUE(WaitUntil([&] {
    // Four nameless entries means the items alone: the plain Control at the end of the skin has no
    // name either and must not be listed. The selection is awaited too, since the file may first
    // show the state before SelectItem.
    return Entries(Map(), QString()).size() == 4 && Entries(Map(), QString())[1]["selected"].toBool();
  })) << QJsonDocument(Map()).toJson().toStdString();
  const std::vector<QJsonObject> items = Entries(Map(), QString());
  const RECT& listRect = list->GetPos();
  const int listTop = window.GetWidget()->mapToGlobal(QPoint(0, listRect.top)).y();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i]["list"].toString(), u"pages");
    EXPECT_TRUE(items[i]["listitem"].toBool());
    EXPECT_EQ(items[i]["item"].toInt(), i);
    EXPECT_EQ(items[i]["selected"].toBool(), i == 1);
    const QJsonArray rect = items[i]["rect"].toArray();
    // The list is two items high: the two below its bottom take no clicks.
    if (i < 2) {
      // Item 0 starts at the list's top and item 1 lies 30 lower.
      EXPECT_EQ(rect[1].toInt(), listTop + 30 * i);
      EXPECT_EQ(rect[3].toInt(), 30);
    } else {
      // Items 2 and 3 would start at 60 and 90, at or beyond the list's height of 60, so no
      // visible height is left.
      EXPECT_EQ(rect[3].toInt(), 0);
    }
  }
}

TEST_F(ControlMapTest, FollowsTheStateAndSaysAtOnceWhenTheWindowIsHiddenOrGone) {
  // Held by pointer so that the window can be destroyed in the middle of the test.
  auto window = std::make_unique<SkinWindow>(kSkin);
  ASSERT_TRUE(window->Open(300, 400));
  ASSERT_TRUE(WaitUntil([&] { return Map()["visible"].toBool(); }));
  window->Find(QStringLiteral("ok"))->SetEnabled(false);
  window->Find(QStringLiteral("status"))->SetText(QStringLiteral("Saved"));
  static_cast<CCheckBoxUI*>(window->Find(QStringLiteral("pdfa")))->SetCheck(false);
  window->Find(QStringLiteral("later"))->SetVisible(true);
  // Only the status text is awaited and the rest is read from one map, so the other three changes
  // must reach the file no later than this one.
  ASSERT_TRUE(WaitUntil([&] { return Entry(Map(), QStringLiteral("status"))["text"].toString() == u"Saved"; }));
  const QJsonObject map = Map();
  EXPECT_FALSE(Entry(map, QStringLiteral("ok"))["enabled"].toBool());
  EXPECT_FALSE(Entry(map, QStringLiteral("pdfa"))["selected"].toBool());
  EXPECT_TRUE(Entry(map, QStringLiteral("later"))["visible"].toBool());

  window->ShowWindow(false);
  EXPECT_FALSE(Map()["visible"].toBool()) << "written as the window hid, before any event ran";
  window->ShowWindow(true);
  // Showing again may be written later, so this is polled, unlike the hiding above.
  ASSERT_TRUE(WaitUntil([&] { return Map()["visible"].toBool(); }));
  window->Close(IDOK);
  // The object must outlive its final message, so it is destroyed only after that was seen.
  ASSERT_TRUE(WaitUntil([&] { return window->finalMessageSeen; }));
  window.reset();
  EXPECT_TRUE(WaitUntil([&] { return Files().isEmpty(); })) << Files().join(u' ').toStdString();
}

TEST_F(ControlMapTest, WithoutTheVariableNothingIsWritten) {
  // Undoes SetUp before the window exists.
  unsetenv("ORVEX_CONTROL_MAP");
  SkinWindow window(kSkin);
  ASSERT_TRUE(window.Open(300, 400));
  window.Find(QStringLiteral("status"))->SetText(QStringLiteral("Saved"));
  // The condition never holds, so this runs to its timeout and gives an unwanted write the time to
  // happen.
  WaitUntil([] { return false; }, 200);
  EXPECT_TRUE(Files().isEmpty());
}

}  // namespace
}  // namespace dui::test
