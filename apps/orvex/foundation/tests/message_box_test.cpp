// Message boxes: icons, buttons and texts by table, the results of every way out, the check
// box's state and the "not again" setting, a box asked for by a worker, and text lookup.
#include "conctrl_ini.h"
#include "message_box.h"
#include "msg_dialog.h"
#include "text_lookup.h"
#include "translate_xml.h"
#include "window_test_support.h"

#include <test_support/temporary_folder.h>
#include <win/text.h>

#include <dui/basic_controls.h>
#include <dui/runtime.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeySequence>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <thread>

namespace {

using startup_test::SaveScreenshot;
using startup_test::WaitUntil;

// A settings file of its own for every test.
class MessageBoxTest : public ::testing::Test {
 protected:
  // The settings object is global and outlives the fixture, so it is pointed at the new temporary
  // folder each time; otherwise it would keep using the folder of the test before.
  void SetUp() override {
    g_conctrlIni.Init(startup_test::ProgramFolder().toStdU16String(), win::utf8_to_utf16(m_info.path().string()) + u"/",
                      u"config.ini");
  }
  // The fallback "unset" tells a setting that was not written from the FALSE a box stores.
  static std::u16string NotAgainSetting() {
    return g_conctrlIni.GetString(u"DuiMessageBoxPrompt", u"Batch_Cut_Prompt", u"unset");
  }

  test_support::TemporaryFolder m_info;
};

// The constructor's defaults let a brace list stop after the numbers. A button text left empty
// keeps the wording of the skin, 确 定 or 取 消.
struct BoxSettings {
  BoxSettings(const char* skin, int iconKind, int showCancel, int showOption, QString okText = {},
              QString cancelText = {}, QString optionText = {})
      : skin(skin),
        iconKind(iconKind),
        showCancel(showCancel),
        showOption(showOption),
        okText(std::move(okText)),
        cancelText(std::move(cancelText)),
        optionText(std::move(optionText)) {}
  const char* skin;
  int iconKind;
  int showCancel;
  int showOption;
  QString okText, cancelText, optionText;
};

// Opens the box, lets act run on it once its controls exist, and returns how it closed.
int RunBox(CMsgDialog& dialog, const BoxSettings& settings, const std::function<void(CMsgDialog&)>& act,
           const QString& message = QStringLiteral("是否保存对当前文件的更改？")) {
  dialog.SetMessage(message);
  dialog.SetIconKind(settings.iconKind);
  dialog.SetShowCancel(settings.showCancel);
  dialog.SetShowOption(settings.showOption);
  dialog.SetOkText(settings.okText);
  dialog.SetCancelText(settings.cancelText);
  dialog.SetOptionText(settings.optionText);
  // A fatal assertion needs a function that returns void, so a failure here is only recorded.
  EXPECT_NE(dialog.Create(nullptr, QString(), dui::UI_WNDSTYLE_DIALOG | dui::WS_VISIBLE, dui::WS_EX_TOPMOST), nullptr)
      << dialog.GetSkinError().toStdString();
  dialog.CenterWindow();
  // ShowModal does not return until the box closes, so act is queued beforehand and runs inside
  // the box's own loop. The dialog can be captured by reference because this function is still
  // waiting in ShowModal then. act has to close the box, or the test stays in that loop.
  QMetaObject::invokeMethod(
      qApp,
      [&dialog, act] {
        // The message appearing in MsgContent is the sign that the box is ready, so callers must
        // pass a message that is not empty.
        WaitUntil([&] { return dialog.GetPaintManager().FindControl(QStringLiteral("MsgContent"))->GetText() != ""; });
        act(dialog);
      },
      Qt::QueuedConnection);
  return static_cast<int>(dialog.ShowModal());
}

// Gives null when the skin has no control of that name; callers use this for buttons that only
// some skins have.
dui::CControlUI* Control(CMsgDialog& dialog, const char* name) {
  return dialog.GetPaintManager().FindControl(QString::fromLatin1(name));
}

// A failed assertion leaves only this helper, not the test that called it.
void Click(CMsgDialog& dialog, const char* name) {
  dui::CControlUI* control = Control(dialog, name);
  ASSERT_NE(control, nullptr) << name;
  control->Activate();
}

void Tick(CMsgDialog& dialog) {
  // The cast gives null both for a missing control and for one of another type, so the assertion
  // covers the two cases.
  auto* box = dynamic_cast<dui::COptionUI*>(Control(dialog, "PromptCheckBox"));
  ASSERT_NE(box, nullptr);
  box->Selected(true);
}

TEST_F(MessageBoxTest, IconsButtonsAndTextsByTable) {
  struct Case {
    const char* name;
    BoxSettings settings;
    const char* icon;
    bool cancelShown;
    bool checkBoxShown;
    const char* okText;
    const char* cancelText;
  };
  // The number after the skin picks the icon: 1 the question, 2 the done mark, and both 0 and 3
  // the information icon. The two after it show the cancel button and the check box. Only the
  // option_texts row passes button texts, so only there the spaced wording of the skin gives way.
  const Case cases[] = {
      {"info", {"MessageDialog.xml", 0, 0, 0}, "../icon_msg_Info.png", false, false, "确 定", "取 消"},
      {"question", {"MessageDialog.xml", 1, 1, 0}, "../icon_msg_que.png", true, false, "确 定", "取 消"},
      {"done", {"MessageDialog.xml", 2, 0, 0}, "../icon_msg_ok.png", false, false, "确 定", "取 消"},
      {"other_kind", {"MessageDialog.xml", 3, 0, 0}, "../icon_msg_Info.png", false, false, "确 定", "取 消"},
      {"option_texts",
       {"MessageDialog.xml", 1, 1, 1, QStringLiteral("确定"), QStringLiteral("跳过"), QStringLiteral("下次不再提示")},
       "../icon_msg_que.png",
       true,
       true,
       "确定",
       "跳过"},
      {"ex_keeps_its_buttons",
       {"MessageDialogEx.xml", 1, 0, 1, {}, {}, QStringLiteral("下次不再提示")},
       "../icon_msg_que.png",
       false,
       true,
       "确 定",
       "取 消"},
  };
  for (const Case& c : cases) {
    CMsgDialog dialog(QString::fromLatin1(c.settings.skin));
    RunBox(dialog, c.settings, [&c](CMsgDialog& box) {
      EXPECT_EQ(Control(box, "MsgIcon")->GetBkImage(), QString::fromLatin1(c.icon)) << c.name;
      dui::CControlUI* cancel = Control(box, "CannelButton");
      // A skin without this button counts as one that hides it; the null test has to come first.
      EXPECT_EQ(cancel != nullptr && cancel->IsVisible(), c.cancelShown) << c.name;
      EXPECT_EQ(Control(box, "PromptCheckBox")->IsVisible(), c.checkBoxShown) << c.name;
      EXPECT_EQ(Control(box, "OkButton")->GetText(), QString::fromUtf8(c.okText)) << c.name;
      // The text is compared even when the button is hidden, since hiding it does not change its
      // wording.
      if (cancel) {
        EXPECT_EQ(cancel->GetText(), QString::fromUtf8(c.cancelText)) << c.name;
      }
      if (dui::CControlUI* again = Control(box, "SelAgain")) {
        EXPECT_EQ(again->GetText(), QStringLiteral("取 消")) << c.name;  // an option text is set there
      }
      SaveScreenshot(box.GetPaintManager(), QStringLiteral("message_box_") + QString::fromLatin1(c.name));
      Click(box, "OkButton");
    });
  }
}

// Results and the check box, for every way out, with and without a check-box text of its own.
TEST_F(MessageBoxTest, EveryWayOutGivesItsResultAndTheCheckBoxState) {
  struct Case {
    const char* skin;
    const char* control;  // null: the system's close
    bool withOptionText;
    int result;
    bool writesNotAgain;
  };
  // OK gives 1, and cancel, the close button and the system's close give 2. Without a check-box
  // text of its own, a ticked MessageDialog.xml stores the setting on each of these ways out. With
  // such a text nothing is stored and the tick is only reported through the dialog. SelAgain gives
  // 6 without that text and 2 with it, and stores nothing in either case.
  const Case cases[] = {
      {"MessageDialog.xml", "OkButton", false, 1, true},     {"MessageDialog.xml", "CannelButton", false, 2, true},
      {"MessageDialog.xml", "closebtn", false, 2, true},     {"MessageDialog.xml", nullptr, false, 2, true},
      {"MessageDialogEx.xml", "SelAgain", false, 6, false},  {"MessageDialog.xml", "OkButton", true, 1, false},
      {"MessageDialog.xml", "CannelButton", true, 2, false}, {"MessageDialog.xml", "closebtn", true, 2, false},
      {"MessageDialogEx.xml", "SelAgain", true, 2, false},
  };
  for (const Case& c : cases) {
    const std::string name =
        std::string(c.skin) + " " + (c.control ? c.control : "system close") + (c.withOptionText ? " with text" : "");
    // The rows share one settings file, so a FALSE stored by the row before would pass for a
    // result of this one.
    g_conctrlIni.SetString(u"DuiMessageBoxPrompt", u"Batch_Cut_Prompt", u"unset");
    BoxSettings settings{c.skin, 1, 1, 1};
    if (c.withOptionText) settings.optionText = QStringLiteral("下次不再提示");
    CMsgDialog dialog(QString::fromLatin1(c.skin));
    const int result = RunBox(dialog, settings, [&c](CMsgDialog& box) {
      // The tick comes before the way out, because the click or close ends the box.
      Tick(box);
      if (c.control)
        Click(box, c.control);
      else
        box.GetWidget()->close();
    });
    EXPECT_EQ(result, c.result) << name;
    // The state is asked for after the box has closed, so the dialog object has to keep it beyond
    // the life of its window.
    EXPECT_TRUE(dialog.IsOptionChecked()) << name;
    EXPECT_EQ(NotAgainSetting(), c.writesNotAgain ? u"FALSE" : u"unset") << name;
  }
}

// A box answers the keys as well as the mouse: Return and Space press OK, its default button.
TEST_F(MessageBoxTest, ReturnAndSpacePressOk) {
  // The key goes to the window and not to the button, so the box itself has to find its default
  // button. A cancel button is shown as well, and result 1 proves that it was not the one pressed.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    CMsgDialog dialog(QStringLiteral("MessageDialog.xml"));
    const int result = RunBox(dialog, BoxSettings{"MessageDialog.xml", 1, 1, 0},
                              [key](CMsgDialog& box) { QTest::keyClick(box.GetWidget()->windowHandle(), key); });
    EXPECT_EQ(result, 1) << QKeySequence(key).toString().toStdString();
  }
}

// With the English interface the box's own texts and the ones the caller gives are translated.
TEST_F(MessageBoxTest, EnglishInterfaceTranslatesEveryText) {
  const auto map = CTranslateXml::GetInstance()->ReadTranslateMap(
      (startup_test::ProgramFolder() + QStringLiteral("skin/Language/translate_eng.xml")).toStdU16String());
  // A bare pointer is handed over for all paint managers, so map must stay alive until the pointer
  // is cleared at the end of the test.
  dui::CPaintManagerUI::SetTranslateMap(map.get());
  CMsgDialog dialog(QStringLiteral("MessageDialogEx.xml"));
  RunBox(dialog, {"MessageDialogEx.xml", 2, 0, 1, {}, {}, QStringLiteral("下次不再提示")}, [](CMsgDialog& box) {
    EXPECT_EQ(Control(box, "OkButton")->GetText(), QStringLiteral("OK"));
    EXPECT_EQ(Control(box, "SelAgain")->GetText(), QStringLiteral("Cancel"));
    EXPECT_EQ(Control(box, "PromptCheckBox")->GetText(), QStringLiteral("Do not ask again"));
    SaveScreenshot(box.GetPaintManager(), QStringLiteral("message_box_eng"));
    Click(box, "OkButton");
  });
  // Without this, later tests would look texts up through a pointer to a map that no longer
  // exists.
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
}

// A list of files with their reasons shows whole: the box widens for a long line, then grows
// taller, within the screen, and its buttons stay below the text.
TEST_F(MessageBoxTest, LongMessagesShowEveryLine) {
  // The full list has 22 lines: the heading, 20 files and the closing count. The "four lines" case
  // takes the first five, the heading and four files.
  QStringList list{QStringLiteral("以下文件没有导入：")};
  for (int n = 1; n <= 20; ++n) list << QStringLiteral("page%1.jpg: It is a PNG picture named .jpg.").arg(n);
  list << QStringLiteral("and 4 more");
  // Ten repeats make about 400 characters without a line break, more than one line can show even
  // at the greatest width.
  const QString longLine = QStringLiteral("the disk that holds this folder is full, ").repeated(10);
  struct Case {
    const char* name;
    QString message;
    int showOption;
    bool wider, taller;
  };
  const Case cases[] = {
      {"short", QStringLiteral("是否保存对当前文件的更改？"), 0, false, false},
      {"four lines", list.mid(0, 5).join(u'\n'), 0, false, true},
      {"twenty files", list.join(u'\n'), 1, false, true},
      {"long line", QStringLiteral("页面未能保存：\n") + longLine, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMsgDialog dialog(QStringLiteral("MessageDialog.xml"));
    const auto check = [&c](CMsgDialog& box) {
      const QSize size = box.GetWidget()->size();
      // 420 by 210 is the size of a box that did not have to grow, and 720 is the greatest width
      // allowed. The short message must exceed neither of the first two, while the long line must
      // exceed both.
      EXPECT_EQ(size.width() > 420, c.wider);
      EXPECT_EQ(size.height() > 210, c.taller);
      EXPECT_LE(size.width(), 720);
      // The available geometry leaves out panels and docks, and the frame geometry includes the
      // title bar and borders, so the whole window has to fit the usable area.
      const QRect screen = box.GetWidget()->screen()->availableGeometry();
      EXPECT_TRUE(screen.contains(box.GetWidget()->frameGeometry())) << screen.height() << " " << size.height();
      auto* content = dynamic_cast<dui::CLabelUI*>(Control(box, "MsgContent"));
      const RECT text = content->GetPos();
      // The text is measured in the label's own font; another font would wrap at other places and
      // give another height.
      const QFontMetrics metrics(box.GetPaintManager().GetFont(content->GetFont()));
      // The rectangle has the label's real width and a height of 1048576 pixels, in effect
      // unlimited, so the result is the height the wrapped text needs.
      const QRect needed =
          metrics.boundingRect(QRect(0, 0, text.right - text.left, 1 << 20), Qt::TextWordWrap, content->GetText());
      EXPECT_GE(text.bottom - text.top, needed.height());
      // Coordinates grow downwards, so a top edge not smaller than the text's bottom edge means
      // that the button does not cover the text.
      EXPECT_GE(Control(box, "OkButton")->GetPos().top, text.bottom);
      if (c.showOption) {
        EXPECT_GE(Control(box, "PromptCheckBox")->GetPos().top, text.bottom);
      }
      SaveScreenshot(box.GetPaintManager(), QStringLiteral("message_box_long_") + QString::fromLatin1(c.name));
      Click(box, "OkButton");
    };
    RunBox(dialog, {"MessageDialog.xml", 0, 0, c.showOption}, check, c.message);
  }
}

// Shows that the tick causes the setting to be written and not the closing: OK is pressed with the
// check box shown but left empty.
TEST_F(MessageBoxTest, UntickedBoxWritesNothing) {
  CMsgDialog dialog(QStringLiteral("MessageDialog.xml"));
  EXPECT_EQ(RunBox(dialog, {"MessageDialog.xml", 0, 0, 1}, [](CMsgDialog& box) { Click(box, "OkButton"); }), 1);
  EXPECT_FALSE(dialog.IsOptionChecked());
  EXPECT_EQ(NotAgainSetting(), u"unset");
}

// Looks for a visible top-level window named MsgDialog, because the functions under test create
// their dialog themselves and give the caller no handle to it. The result is null when no box
// turns up before the wait ends.
QWidget* OpenBox() {
  QWidget* box = nullptr;
  WaitUntil([&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == u"MsgDialog" && widget->isVisible()) box = widget;
    return box != nullptr;
  });
  return box;
}

// Closes the message box about to open through the desktop's close request.
void CloseOpenBoxSoon(bool topmost) {
  // Has to be called before the function that opens the box, which blocks until the box is closed.
  // The queued step then runs in the box's loop.
  QMetaObject::invokeMethod(
      qApp,
      [topmost] {
        QWidget* box = OpenBox();
        ASSERT_NE(box, nullptr);
        // The flag is checked here because the window exists only while the box is open.
        EXPECT_EQ(static_cast<bool>(box->windowFlags() & Qt::WindowStaysOnTopHint), topmost);
        box->close();
      },
      Qt::QueuedConnection);
}

TEST_F(MessageBoxTest, FunctionsHandBackResultAndCheckBoxState) {
  // Only DuiMessageBox is expected to open its box above other windows; the two variants with a
  // check box are not.
  CloseOpenBoxSoon(true);
  EXPECT_EQ(DuiMessageBox(nullptr, QStringLiteral("批量旋转已完成"), QString(), 2, 0, 0), 2);
  // Starting at -1 shows that the function really writes the state: 0 for a box closed without a
  // tick.
  int checked = -1;
  CloseOpenBoxSoon(false);
  EXPECT_EQ(
      DuiMessageBoxEx(nullptr, QStringLiteral("请确认？"), QString(), QStringLiteral("下次不再提示"), &checked, 1, 1),
      2);
  EXPECT_EQ(checked, 0);
  checked = -1;
  CloseOpenBoxSoon(false);
  EXPECT_EQ(DuiMessageBoxWithOption(nullptr, QStringLiteral("请确认？"), QString(), QStringLiteral("确定"),
                                    QStringLiteral("跳过"), QStringLiteral("下次不再提示"), &checked, 1, 1),
            2);
  EXPECT_EQ(checked, 0);
}

// The box runs its own loop on the UI thread: it is found and closed from a timer inside that loop.
TEST_F(MessageBoxTest, WorkersBoxShowsOnTheUiThread) {
  // The worker writes the result while the UI thread reads it, hence the atomic. Zero can stand
  // for "no answer yet" because closing the box gives 2.
  std::atomic<int> result{0};
  bool closedOnUiThread = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() != u"MsgDialog" || !widget->isVisible()) continue;
      // thread() names the thread that owns the widget, so a box created on the worker itself
      // would fail here.
      closedOnUiThread = dui::IsUiThread() && widget->thread() == QApplication::instance()->thread();
      // The timer is stopped before the close, so it does not fire again for a box that has been
      // dealt with.
      poll.stop();
      widget->close();
    }
  });
  poll.start(20);
  std::thread worker([&] { result = DuiMessageBox(nullptr, QStringLiteral("更新失败！"), QString(), 0, 0, 0); });
  // The wait keeps the UI thread handling events. Joining straight away would block the thread
  // that has to show the box, and both would wait for each other without end.
  const bool answered = WaitUntil([&] { return result.load() != 0; });
  // The join comes before the assertion, because leaving the test with a thread still joinable
  // would end the whole program.
  worker.join();
  ASSERT_TRUE(answered);
  EXPECT_TRUE(closedOnUiThread);
  EXPECT_EQ(result.load(), 2);
}

TEST(TextLookup, TranslateTextFallsBackToTheKey) {
  EXPECT_EQ(TranslateText(QStringLiteral("打开文件夹")), QStringLiteral("打开文件夹"));  // no map
  // The map is a local variable, so the pointer set next has to be cleared before the test
  // returns.
  dui::TranslateMap map{{u"打开文件夹", u"Open folder"}, {u"跳过", u""}, {u"确定", u"确定"}};
  dui::CPaintManagerUI::SetTranslateMap(&map);
  EXPECT_EQ(TranslateText(QStringLiteral("打开文件夹")), QStringLiteral("Open folder"));
  EXPECT_EQ(TranslateText(QStringLiteral("跳过")), QStringLiteral("跳过"));  // an empty entry
  EXPECT_EQ(TranslateText(QStringLiteral("确定")), QStringLiteral("确定"));
  EXPECT_EQ(TranslateText(QStringLiteral("未知")), QStringLiteral("未知"));  // not in the map
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
}

TEST(TextLookup, TextWidthInTheFaceAndTheFontStaysOnThePainter) {
  QImage canvas(10, 10, QImage::Format_ARGB32);
  QPainter painter(&canvas);
  const QString text = QStringLiteral("下次不再提示");
  const int width = GetTextWidth(&painter, text, QStringLiteral("微软雅黑"), 14, false, false, false);
  // The face asked for may not be installed, so the expected font is resolved the same way before
  // the widths are compared.
  QFont expected(dui::ResolveFontFamily(QStringLiteral("微软雅黑")));
  // The size is in pixels and not in points, which keeps the width independent of the screen's
  // resolution.
  expected.setPixelSize(14);
  EXPECT_EQ(width, QFontMetrics(expected).horizontalAdvance(text));
  // The measuring font is left on the painter, so text drawn next with it has the width just
  // returned.
  EXPECT_EQ(painter.font().pixelSize(), 14);
  EXPECT_GT(GetTextWidth(&painter, text, QStringLiteral("微软雅黑"), 14, true, false, false), 0);
  EXPECT_TRUE(painter.font().bold());
  // Without a painter and with an empty family the application's font is measured. Two flags are
  // set, but the expected font differs only by italic, so the other one must not change the width.
  const int systemWidth = GetTextWidth(nullptr, QStringLiteral("Tavo"), QString(), 12, false, true, true);
  QFont system = QApplication::font();
  system.setPixelSize(12);
  system.setItalic(true);
  EXPECT_EQ(systemWidth, QFontMetrics(system).horizontalAdvance(QStringLiteral("Tavo")));
}

}  // namespace
