// The naming rule: the names it gives, and the window correcting its edits as the user types.
#include "foundation/translate_xml.h"
#include "online/naming_rule.h"
#include "online/naming_rule_window.h"
#include "window_test_support.h"

#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/find_control.h>

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace {

using startup_test::SaveScreenshot;
using startup_test::WaitUntil;

// Checks the file names made from a pattern and a digit count, first through the plain functions
// and then through the dialog that previews them. The window tests create the dialog modeless from
// its skin and wait until windowinit has been handled before they look up or type into a control.
// Text goes into the native Qt edits key by key, so the dialog can correct each edit as it would
// for a user. The last tests run the dialog modally to read its result, and once with the English
// text map.
constexpr DWORD kModelessStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;

// The prefix is the text before the first #: Vol#_page gives Vol, A#B# gives A, and Book without a
// # gives no prefix. The digit count is held between 1 and 9, but a negative count also gives
// nine: 0 shows 1.jpg, while 12 and -1 both show 000000001.jpg.
TEST(NamingRule, NamesFromThePatternAndTheDigits) {
  const struct {
    std::u16string pattern;
    int digits;
    std::u16string preview;
  } cases[] = {
      {u"Book#", 3, u"Book001.jpg , Book002.jpg , Book003.jpg..."},
      {u"Book", 3, u"001.jpg , 002.jpg , 003.jpg..."},
      {u"Vol#_page", 2, u"Vol01.jpg , Vol02.jpg , Vol03.jpg..."},
      {u"#", 0, u"1.jpg , 2.jpg , 3.jpg..."},
      {u"卷#", 12, u"卷000000001.jpg , 卷000000002.jpg , 卷000000003.jpg..."},
      {u"A#B#", -1, u"A000000001.jpg , A000000002.jpg , A000000003.jpg..."},
  };
  for (const auto& one : cases) {
    EXPECT_EQ(NamingRulePreview(NamingRulePrefix(one.pattern), one.digits), one.preview)
        << std::string(one.pattern.begin(), one.pattern.end());
  }
  // The digit count is a minimum width: number 123 with two digits keeps all three of its figures.
  EXPECT_EQ(NamingRuleName(u"P", 2, 123), u"P123.jpg");
}

// Lets a test see when windowinit is over. The flag is set after the base class has handled the
// message, so once it is true the window's own start-up work for that message is done.
class ObservedNamingWindow : public CNamingRuleWindow {
 public:
  ObservedNamingWindow() : CNamingRuleWindow(QStringLiteral("ScanRenameDialog.xml")) {}
  void Notify(dui::TNotifyUI& msg) override {
    CNamingRuleWindow::Notify(msg);
    if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) initialised = true;
  }
  bool initialised = false;
};

TEST(NamingRuleWindow, ThePreviewFollowsTheTypingAndTheEditsAreCorrected) {
  ObservedNamingWindow window;
  ASSERT_NE(window.Create(nullptr, QStringLiteral("命名规则设置"), kModelessStyle, 264), nullptr)
      << window.GetSkinError().toStdString();
  window.CenterWindow();
  ASSERT_TRUE(WaitUntil([&] { return window.initialised; }));
  dui::CPaintManagerUI& pm = window.GetPaintManager();
  auto* name = dui::FindControlAs<dui::CEditUI>(pm, u"Rename_Name");
  auto* digits = dui::FindControlAs<dui::CEditUI>(pm, u"Rename_Digit");
  auto* preview = dui::FindControlAs<dui::CLabelUI>(pm, u"Rename_pic_lable");
  // Stops here on a missing control, since the pointers are used without a check below.
  ASSERT_TRUE(name && digits && preview);
  for (const char16_t* button : {u"RenameCheckButton", u"closebtn"})
    EXPECT_NE(dui::FindControlAs<dui::CButtonUI>(pm, button), nullptr);
  // Nothing is typed yet, so the preview has no prefix; it starts with three digits.
  EXPECT_EQ(preview->GetText(), u"001.jpg , 002.jpg , 003.jpg...");

  QTest::keyClicks(name->GetNativeEdit(), QStringLiteral("Book#"));
  EXPECT_EQ(preview->GetText(), u"Book001.jpg , Book002.jpg , Book003.jpg...");
  SaveScreenshot(window.GetPaintManager(), QStringLiteral("naming_rule"), QStringLiteral("online"));

  // Typed 0 is corrected to 1 and typed 12 to 9, while 5 stays. The last row leaves five digits
  // behind, which the final preview check of this test relies on.
  const struct {
    const char* typed;
    const char* shown;
    const char16_t* preview;
  } digitCases[] = {
      {"0", "1", u"Book1.jpg , Book2.jpg , Book3.jpg..."},
      {"12", "9", u"Book000000001.jpg , Book000000002.jpg , Book000000003.jpg..."},
      {"5", "5", u"Book00001.jpg , Book00002.jpg , Book00003.jpg..."},
  };
  for (const auto& one : digitCases) {
    // Without clearing, the new keys would join the last row's digits.
    digits->GetNativeEdit()->clear();
    QTest::keyClicks(digits->GetNativeEdit(), QString::fromLatin1(one.typed));
    EXPECT_EQ(digits->GetText(), QString::fromLatin1(one.shown)) << one.typed;
    EXPECT_EQ(preview->GetText(), QString::fromStdU16String(one.preview)) << one.typed;
  }

  // Forty characters stay; the forty-first clears the pattern.
  name->GetNativeEdit()->clear();
  // The # is the fortieth character, so the pattern is full but still accepted.
  QTest::keyClicks(name->GetNativeEdit(), QString(39, u'x') + u'#');
  EXPECT_EQ(name->GetText().size(), 40);
  QTest::keyClicks(name->GetNativeEdit(), QStringLiteral("y"));
  EXPECT_EQ(name->GetText(), QString());
  // The prefix went with the pattern, but the five digits stayed, hence 00001.
  EXPECT_EQ(preview->GetText(), u"00001.jpg , 00002.jpg , 00003.jpg...");
}

TEST(NamingRuleWindow, ConfirmGivesOneAndCloseTwo) {
  const struct {
    const char16_t* button;
    UINT result;
  } cases[] = {{u"RenameCheckButton", dui::IDOK}, {u"closebtn", dui::IDCANCEL}};
  for (const auto& one : cases) {
    ObservedNamingWindow window;
    ASSERT_NE(window.Create(nullptr, QStringLiteral("命名规则设置"), kModelessStyle, 264), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return window.initialised; }));
    dui::CPaintManagerUI& pm = window.GetPaintManager();
    // ShowModal does not return until the window ends, so the click is queued first and runs
    // inside the modal loop. The captured references stay valid because this loop pass cannot
    // finish before ShowModal returns.
    QMetaObject::invokeMethod(
        qApp, [&pm, &one] { pm.FindControl(QString::fromUtf16(one.button))->Activate(); }, Qt::QueuedConnection);
    EXPECT_EQ(window.ShowModal(), one.result);
  }
}

TEST(NamingRuleWindow, EnglishInterface) {
  const auto map = CTranslateXml::GetInstance()->ReadTranslateMap(
      (startup_test::ProgramFolder() + QStringLiteral("skin/Language/translate_eng.xml")).toStdU16String());
  // Set before the window is created, so its texts are translated from the start. Only a plain
  // pointer is handed over: map must stay alive until the pointer is set back to null at the end.
  dui::CPaintManagerUI::SetTranslateMap(map.get());
  ObservedNamingWindow window;
  ASSERT_NE(window.Create(nullptr, QStringLiteral("Naming rule"), kModelessStyle, 264), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return window.initialised; }));
  // The condition never holds, so this is just a pause for the window to settle before the
  // screenshot.
  WaitUntil([] { return false; }, 100);
  SaveScreenshot(window.GetPaintManager(), QStringLiteral("naming_rule_eng"), QStringLiteral("online"));
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
}

}  // namespace
