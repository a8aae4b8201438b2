// Skins become control trees; bad skins give a clear error and no window, unknown controls are left out.
#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace dui::test {
namespace {

// A control painted in code, made by the window for its own tag.
class SwatchUI : public CControlUI {
 public:
  QString GetClass() const override { return QStringLiteral("SwatchUI"); }
  // Only swatchcolor is kept here. Every other attribute goes on to CControlUI, so common ones
  // such as name need no code in this class.
  void SetAttribute(const QString& name, const QString& value) override {
    if (name == u"swatchcolor")
      swatchColor = value;
    else
      CControlUI::SetAttribute(name, value);
  }
  // The raw attribute text, not parsed as a colour, so the skin may say "red". It stays empty for
  // a control without the attribute, such as t below.
  QString swatchColor;
};

// Ignoring case lets <SWATCH> and <Swatch> both give a SwatchUI. For any other class name it
// returns nullptr, meaning that this factory does not make such a control.
CControlUI* MakeSwatch(const QString& className) {
  return className.compare(u"swatch", Qt::CaseInsensitive) == 0 ? new SwatchUI : nullptr;
}

TEST(SkinBuilder, BuildsTheTreeWithDefaultsStylesAndCustomControls) {
  SkinWindow window(QStringLiteral(R"(<Window size="300,200" caption="0,0,0,30" roundcorner="12,12">
    <Default name="Button" value="textcolor=&quot;#FF112233&quot;"/>
    <Style name="big" value="height=&quot;40&quot;"/>
    <VerticalLayout name="root">
      <Button name="b" text="x" style="big"/>
      <SWATCH name="s" swatchcolor="red"/>
      <Swatch name="t"/>
    </VerticalLayout></Window>)"));
  // Set before Open, because the controls are built while the window is created and
  // SkinWindow::CreateControl asks this factory then.
  window.factory = MakeSwatch;
  ASSERT_TRUE(window.Open());
  auto* button = static_cast<CButtonUI*>(window.Find(QStringLiteral("b")));
  ASSERT_NE(button, nullptr);
  // The button's tag has no textcolor, so 0xFF112233 can come only from the Default entry for
  // Button.
  EXPECT_EQ(button->GetTextColor(), 0xFF112233u);
  // The height is not on the tag either: 40 comes in through style="big".
  EXPECT_EQ(button->GetFixedHeight(), 40);
  // dynamic_cast gives null for a control of another class, so a non-null result also shows that
  // the factory made the control, not just that the name was found.
  auto* swatch = dynamic_cast<SwatchUI*>(window.Find(QStringLiteral("s")));
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(swatch->swatchColor, u"red");
  EXPECT_NE(dynamic_cast<SwatchUI*>(window.Find(QStringLiteral("t"))), nullptr);
  CPaintManagerUI& pm = window.GetPaintManager();
  EXPECT_EQ(pm.GetRoundCorner().cx, 12);
  EXPECT_EQ(pm.GetCaptionRect().bottom, 30);
  // Open() without sizes skips ResizeClient, so the width of 300 comes from the skin's size
  // attribute.
  EXPECT_EQ(window.GetWidget()->width(), 300);
}

TEST(SkinBuilder, SharedDefinitionsComeFromAnIncludedFile) {
  SkinWindow window(QStringLiteral(R"(<Window><Include source="demo_styles.xml"/>
    <VerticalLayout><Label name="l" style="caption"/><List name="list"/></VerticalLayout></Window>)"));
  // The skin has no size attribute, so the test gives one.
  ASSERT_TRUE(window.Open(200, 100));
  // The skin text itself defines no caption style, no list defaults and no font 5. These three
  // values must agree with demo_styles.xml, so a change there needs a change here.
  EXPECT_EQ(static_cast<CLabelUI*>(window.Find(QStringLiteral("l")))->GetTextColor(), 0xFF808080u);
  EXPECT_EQ(static_cast<CListUI*>(window.Find(QStringLiteral("list")))->GetListInfo()->nItemHeight, 28);
  EXPECT_EQ(window.GetPaintManager().GetFont(5).pixelSize(), 13);
}

TEST(SkinBuilder, TextsGoThroughTheTranslationMap) {
  const TranslateMap map{{u"删除", u"Delete"}, {u"彻底删除此文件", u"Delete this file for good"}};
  CPaintManagerUI::SetTranslateMap(&map);
  SkinWindow window(QStringLiteral(R"(<Window><HorizontalLayout>
    <Button name="del" text="删除" tooltip="彻底删除此文件"/><Label name="other" text="未翻译"/>
    </HorizontalLayout></Window>)"));
  const bool opened = window.Open(200, 50);
  // Reset before the first ASSERT: a failed ASSERT returns from the test at once, and the map, set
  // through a static call, would stay in force for the tests that follow.
  CPaintManagerUI::SetTranslateMap(nullptr);
  ASSERT_TRUE(opened);
  // The map is no longer set at this point, so the texts must have been translated while the
  // window was opened, not when they are read.
  EXPECT_EQ(window.Find(QStringLiteral("del"))->GetText(), u"Delete");
  EXPECT_EQ(window.Find(QStringLiteral("del"))->GetToolTip(), u"Delete this file for good");
  // A text without an entry in the map is shown as the skin wrote it.
  EXPECT_EQ(window.Find(QStringLiteral("other"))->GetText(), u"未翻译");
  EXPECT_FALSE(CPaintManagerUI::HasTranslateMap());
}

// The title a window is made with is a text the user sees (task bar, window switcher) like its skin's.
TEST(SkinBuilder, WindowTitlesGoThroughTheTranslationMap) {
  const TranslateMap map{{u"选项设置", u"Options"}};
  const struct {
    const char* what;
    QString title;
    const TranslateMap* translation;
    QString shown;
  } cases[] = {
      {"translated", QStringLiteral("选项设置"), &map, QStringLiteral("Options")},
      {"not in the map", QStringLiteral("扫描"), &map, QStringLiteral("扫描")},
      {"no map", QStringLiteral("选项设置"), nullptr, QStringLiteral("选项设置")},
  };
  for (const auto& c : cases) {
    CPaintManagerUI::SetTranslateMap(c.translation);
    SkinWindow window(QStringLiteral("<Window><VerticalLayout/></Window>"));
    // Calls Create directly because Open always passes the fixed title "test".
    const bool created = window.Create(nullptr, c.title, UI_WNDSTYLE_FRAME, 0) != nullptr;
    // Taken away in each round before anything can leave the loop, so that no later case or test
    // sees this case's map.
    CPaintManagerUI::SetTranslateMap(nullptr);
    ASSERT_TRUE(created) << c.what;
    EXPECT_EQ(window.GetWidget()->windowTitle().toStdString(), c.shown.toStdString()) << c.what;
  }
}

TEST(SkinBuilder, TranslationMapLookups) {
  // Needs a state without a map, so each test that sets one has to reset it. The lookup then gives
  // a null string instead of failing.
  EXPECT_TRUE(CPaintManagerUI::FindTranslateTextByKey(QStringLiteral("a")).isNull());
  const TranslateMap map{{u"a", u"b"}};
  CPaintManagerUI::SetTranslateMap(&map);
  EXPECT_TRUE(CPaintManagerUI::HasTranslateMap());
  EXPECT_EQ(CPaintManagerUI::FindTranslateTextByKey(QStringLiteral("a")), u"b");
  // isNull is stricter than isEmpty: a missing entry gives a null string, which differs from an
  // entry whose translation is empty.
  EXPECT_TRUE(CPaintManagerUI::FindTranslateTextByKey(QStringLiteral("c")).isNull());
  CPaintManagerUI::SetTranslateMap(nullptr);
}

struct BadSkin {
  // Also turned into the test's name by the generator below, so it has to be unique among the
  // cases, even after the replacement of characters.
  const char* what;
  // Skin markup or the name of a skin file, decoded as UTF-8.
  const char* skin;
  const char* error;  // a piece the message must contain
};

class BadSkins : public ::testing::TestWithParam<BadSkin> {};

TEST_P(BadSkins, GiveAClearErrorAndNoWindow) {
  SkinWindow window(QString::fromUtf8(GetParam().skin));
  // Create is enough here, since a bad skin has to fail before there is anything to show or to
  // wait for.
  EXPECT_EQ(window.Create(nullptr, QStringLiteral("bad"), UI_WNDSTYLE_FRAME, 0), nullptr);
  EXPECT_EQ(window.GetHWND(), nullptr);
  // Only a piece is compared, so the message may say more, such as where in the skin the error is.
  EXPECT_TRUE(window.GetSkinError().contains(QString::fromUtf8(GetParam().error)))
      << window.GetSkinError().toStdString();
}

// The last case contains no markup, so its text is taken for a file name. That is why it expects
// "not found" and not "malformed XML".
INSTANTIATE_TEST_SUITE_P(
    SkinBuilder, BadSkins,
    ::testing::Values(
        BadSkin{"missing file", "no_such_skin.xml", "skin file no_such_skin.xml not found"},
        BadSkin{"malformed XML", "<Window><VerticalLayout><Label></VerticalLayout></Window>", "malformed XML"},
        BadSkin{"truncated", "<Window><VerticalLayout>", "malformed XML"},
        BadSkin{"bad colour", "<Window><Label name=\"x\" bkcolor=\"orange\"/></Window>",
                "<Label name=\"x\">: attribute bkcolor=\"orange\": expected a colour"},
        BadSkin{"bad number", "<Window><Label width=\"wide\"/></Window>",
                "attribute width=\"wide\": expected a whole number"},
        BadSkin{"short rectangle", "<Window><Label padding=\"1,2,3\"/></Window>", "expected four numbers"},
        BadSkin{"bad flag", "<Window><Label visible=\"yes\"/></Window>", "expected true or false"},
        BadSkin{"unknown attribute", "<Window><Label colour=\"#FF000000\"/></Window>", "unknown attribute colour"},
        BadSkin{"unknown style", "<Window><Label style=\"nope\"/></Window>", "attribute style=\"nope\""},
        BadSkin{"bad window size", "<Window size=\"big\"><Label/></Window>", "<Window>: attribute size=\"big\""},
        BadSkin{"two roots", "<Window><Label/><Label/></Window>", "a window has one root control"},
        BadSkin{"child of a label", "<Window><Label><Button/></Label></Window>", "cannot hold child controls"},
        BadSkin{"no control", "<Window></Window>", "the skin has no control"},
        BadSkin{"missing include", "<Window><Include source=\"gone.xml\"/><Label/></Window>", "included file gone.xml"},
        BadSkin{"not XML", "\x01\x02 binary", "not found"}),
    [](const ::testing::TestParamInfo<BadSkin>& info) {
      std::string name = info.param.what;
      // Test names may hold only letters, digits and underscores, so "malformed XML" becomes
      // malformed_XML. The cast is needed because std::isalnum is undefined for a negative char.
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Global because a Qt message handler is a plain function and cannot carry a pointer to a test's
// own list.
QStringList g_skinWarnings;

// Keeps warnings that start with "dui:". While it is installed all other messages are dropped, as
// nothing is passed on to the previous handler.
void CollectSkinWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QLatin1String("dui:"))) g_skinWarnings.append(text);
}

// An unknown tag leaves out that control and what it holds, says so, and builds the rest; a skin
// of nothing but unknown controls still has no control.
TEST(SkinBuilder, SkipsAnUnknownControlWithALogLine) {
  g_skinWarnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(CollectSkinWarning);
  SkinWindow window(
      QStringLiteral("<Window><VerticalLayout name=\"root\">\n<Blinker name=\"gone\"><Button "
                     "name=\"inner\"/></Blinker><Button name=\"after\"/></VerticalLayout></Window>"));
  const bool opened = window.Open(200, 100);
  SkinWindow onlyUnknown(QStringLiteral("<Window><Blinker><Button/></Blinker></Window>"));
  EXPECT_EQ(onlyUnknown.Create(nullptr, QStringLiteral("bad"), UI_WNDSTYLE_FRAME, 0), nullptr);
  // Put back before the first ASSERT, which would otherwise leave the collector installed for
  // later tests when it fails.
  qInstallMessageHandler(previous);
  ASSERT_TRUE(opened) << window.GetSkinError().toStdString();
  EXPECT_EQ(window.Find(QStringLiteral("gone")), nullptr);
  EXPECT_EQ(window.Find(QStringLiteral("inner")), nullptr);
  ASSERT_NE(window.Find(QStringLiteral("after")), nullptr);
  // Of the two tags inside root only the button "after" counts; "inner" went with the Blinker that
  // held it.
  EXPECT_EQ(static_cast<CContainerUI*>(window.Find(QStringLiteral("root")))->GetCount(), 1);
  // An ASSERT because first() below needs a list that is not empty.
  ASSERT_FALSE(g_skinWarnings.isEmpty());
  EXPECT_TRUE(g_skinWarnings.first().contains(QStringLiteral(":2: unknown control <Blinker> skipped")))
      << g_skinWarnings.join(u'\n').toStdString();
  EXPECT_TRUE(onlyUnknown.GetSkinError().contains(QStringLiteral("the skin has no control")))
      << onlyUnknown.GetSkinError().toStdString();
}

TEST(SkinBuilder, UnreadableAndDeeplyNestedSkinsFailCleanly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString deep = QStringLiteral("<Window>");
  // As many closing tags follow as opening ones, so the XML is well formed and only the depth of
  // 200 can be refused.
  for (int i = 0; i < 200; ++i) deep += QStringLiteral("<VerticalLayout>");
  for (int i = 0; i < 200; ++i) deep += QStringLiteral("</VerticalLayout>");
  deep += QStringLiteral("</Window>");
  SkinWindow deepWindow(deep);
  EXPECT_EQ(deepWindow.Create(nullptr, QString(), UI_WNDSTYLE_FRAME, 0), nullptr);
  EXPECT_TRUE(deepWindow.GetSkinError().contains(QStringLiteral("nest too deep")));

  // A folder where the skin file should be.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("skin.xml")));
  // SkinWindow takes a folder with its trailing slash, which QTemporaryDir::path() does not
  // supply.
  SkinWindow folderWindow(QStringLiteral("skin.xml"), dir.path() + u'/');
  EXPECT_EQ(folderWindow.Create(nullptr, QString(), UI_WNDSTYLE_FRAME, 0), nullptr);
  EXPECT_TRUE(folderWindow.GetSkinError().contains(QStringLiteral("not found")));
}

TEST(SkinBuilder, FragmentsBuildIntoAnExistingContainer) {
  SkinWindow window(QStringLiteral("<Window><VerticalLayout name=\"host\"/></Window>"));
  ASSERT_TRUE(window.Open(200, 200));
  auto* host = static_cast<CContainerUI*>(window.Find(QStringLiteral("host")));
  CDialogBuilder builder;
  // The fragment gets the live window's paint manager and a parent, so the new row hangs under
  // host and its names can be found through the window, as the lookup of "added" shows.
  CControlUI* row =
      builder.Create(QStringLiteral("<HorizontalLayout height=\"30\"><Button name=\"added\"/></HorizontalLayout>"),
                     nullptr, &window.GetPaintManager(), host);
  ASSERT_NE(row, nullptr) << builder.GetLastErrorMessage().toStdString();
  EXPECT_EQ(host->GetCount(), 1);
  EXPECT_EQ(window.Find(QStringLiteral("added"))->GetParent(), row);
  // A Button holds no children, so the whole fragment is refused. The same builder is used again
  // after its earlier success.
  EXPECT_EQ(builder.Create(QStringLiteral("<Button><Label/></Button>"), nullptr, &window.GetPaintManager(), host),
            nullptr);
  EXPECT_EQ(host->GetCount(), 1);  // the failed fragment left nothing behind
}

}  // namespace
}  // namespace dui::test
