// The typed control look-up: the control when name and class match, else null and one log line.
#include "test_support.h"

#include <dui/find_control.h>
#include <gtest/gtest.h>

namespace dui::test {
namespace {

QStringList g_warnings;

// The window library's own warnings; the platform plugin has its own to say.
void CollectWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QLatin1String("dui:"))) g_warnings.append(text);
}

class FindControlAsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_warnings.clear();
    m_previous = qInstallMessageHandler(CollectWarning);
    ASSERT_TRUE(window.Open(200, 100));
  }
  void TearDown() override { qInstallMessageHandler(m_previous); }

  SkinWindow window{QStringLiteral(R"(<Window><VerticalLayout name="root">
      <Button name="btnOk" text="OK"/><Label name="lblTitle" text="Title"/></VerticalLayout></Window>)")};

 private:
  QtMessageHandler m_previous = nullptr;
};

TEST_F(FindControlAsTest, GivesTheControlWhenNameAndClassMatch) {
  const CPaintManagerUI& pm = window.GetPaintManager();
  EXPECT_EQ(FindControlAs<CButtonUI>(pm, u"btnOk"), window.Find(QStringLiteral("btnOk")));
  // A base class of the control's class matches too.
  EXPECT_EQ(FindControlAs<CLabelUI>(pm, u"btnOk"), window.Find(QStringLiteral("btnOk")));
  EXPECT_NE(FindControlAs<CVerticalLayoutUI>(pm, u"root"), nullptr);
  EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(u'\n').toStdString();
}

TEST_F(FindControlAsTest, MissingNameOrOtherClassGivesNullAndOneLogLine) {
  struct Case {
    const char16_t* name;
    const char* logged;
  };
  const Case cases[] = {
      {u"btnCancel", "no control btnCancel"},
      {u"lblTitle", "lblTitle is a LabelUI not a dui::CButtonUI"},
  };
  for (const Case& c : cases) {
    g_warnings.clear();
    EXPECT_EQ(FindControlAs<CButtonUI>(window.GetPaintManager(), c.name), nullptr);
    ASSERT_EQ(g_warnings.size(), 1) << QString::fromUtf16(c.name).toStdString();
    EXPECT_TRUE(g_warnings[0].contains(QLatin1String(c.logged))) << g_warnings[0].toStdString();
  }
}

}  // namespace
}  // namespace dui::test
