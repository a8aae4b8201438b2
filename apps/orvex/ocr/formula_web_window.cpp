// The web window of the account pages: the view, the user script that defines jsToNative in the
// page, and the answers run back in it.
#include "ocr/formula_web_window.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <win/messages.h>

#include "foundation/logger.h"
#include "foundation/main_window_start.h"
#include "foundation/message_box.h"
#include "foundation/program_messages.h"
#include "foundation/program_settings.h"
#include "foundation/text_lookup.h"
#include "ocr/formula_net_request.h"
#include "ocr/formula_service_exchange.h"
#include "ocr/formula_web_bridge.h"
#include "ocr/formula_web_channel.h"

namespace {

// Shows one account page in a web view inside a skinned dialog and connects it with the script
// bridge. On window init the view, channel, injected script and first load are set up in that
// order. A command then travels from jsToNative in the page over the channel to
// formula_web_command, and its answer comes back through NativeToRunJs. Stepping back relies on
// WebHistoryDepth, which the bridge raises on FORWARD.
constexpr int kPersonalPage = 3;

// Defines jsToNative in the page: the text goes to the program once the channel is up (calls
// made before wait for it) and the page gets its answer at once.
QString bridge_script() {
  // Qt's own channel script goes first in the same source, because the code after it needs
  // QWebChannel to be defined. The channel connects asynchronously, so early calls wait in pending
  // and are sent in their order once it is up; the return value therefore says nothing about the
  // command's outcome.
  QFile channel_script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  channel_script.open(QIODevice::ReadOnly);
  return QString::fromUtf8(channel_script.readAll()) + QStringLiteral(R"js(
(function () {
  var pending = [];
  var bridge = null;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.native;
    pending.forEach(function (text) { bridge.jsToNative(text); });
    pending = [];
  });
  window.jsToNative = function (arg) {
    var text = String(arg);
    if (bridge) { bridge.jsToNative(text); } else { pending.push(text); }
    return "C ++ execution complete!";
  };
})();
)js");
}

}  // namespace

CFormulaWebWindow::CFormulaWebWindow(QString skinFile, HWND owner, int page)
    : CPlainDialog(QStringLiteral("skin/"), std::move(skinFile)), m_owner(owner), m_page(page) {
  NetRequestKind = page;
}

CFormulaWebWindow::~CFormulaWebWindow() = default;

QString CFormulaWebWindow::GetWindowClassName() const { return QStringLiteral("FormulaWebWindow"); }

// Asked anew for each check rather than remembered, since the view may have moved to another page.
// Without a view it is empty, which formula_page_trusted rejects.
std::string CFormulaWebWindow::PageUrl() const {
  return m_view ? m_view->page()->url().toString().toStdString() : std::string();
}

void CFormulaWebWindow::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    // The view is built here and not in the constructor, because it needs the dialog's widget and
    // the title control.
    ShowWebWindow();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK)) {
    if (msg.pSender->GetName() == QLatin1String("closebtn")) Close(2);
    if (msg.pSender->GetName() == QLatin1String("GoBack")) GoBack();
  }
}

void CFormulaWebWindow::ShowWebWindow() {
  static const char16_t* const kTitles[] = {u"登录", u"注册", u"个人中心"};
  static const char* const kPaths[] = {"login/", "register/", "person/"};
  // A page number outside 1 to 3 opens the log-in page, which keeps the two table lookups below in
  // range.
  const int page = m_page >= 1 && m_page <= 3 ? m_page : 1;
  SetWindowTitle(TranslateText(QString::fromUtf16(kTitles[page - 1])).toStdU16String());
  m_view = new QWebEngineView(GetWidget());
  if (page == kPersonalPage) {
    // The numbers belong together: 756 plus one pixel on each side makes 758, and the 40 above the
    // view plus its 384 make 424. Change them as a set. The other pages keep the dialog's size and
    // use a taller view.
    ResizeClient(758, 424);
    CenterWindow();
    m_view->setGeometry(1, 40, 756, 384);
  } else {
    m_view->setGeometry(1, 40, 756, 612);
  }
  // Qt parents carry the ownership: the view owns the channel and the channel owns the registered
  // object, so all go with the dialog's widget and nothing is deleted by hand. The name "native"
  // must match channel.objects.native in the script.
  m_channel = new QWebChannel(m_view);
  m_channel->registerObject(QStringLiteral("native"),
                            new FormulaWebChannelObject(
                                [this](const QString& text) {
                                  // Built afresh for each command. Its functions capture this
                                  // window, so the host must not be kept beyond the window's life.
                                  FormulaWebHost host;
                                  host.page_url = [this] { return PageUrl(); };
                                  host.load = [this](const std::string& url) {
                                    m_view->load(QUrl(QString::fromStdString(url)));
                                  };
                                  host.run_script = [this](const std::string& script) { NativeToRunJs(script); };
                                  host.warn = [](const std::u16string& warning) {
                                    DuiMessageBox(g_hMainWnd, QString::fromStdU16String(warning), QString(), 0, 0, 0);
                                  };
                                  formula_web_command(text.toStdString(), host);
                                },
                                m_channel));
  m_view->page()->setWebChannel(m_channel);
  QWebEngineScript script;
  script.setName(QStringLiteral("jsToNative"));
  script.setSourceCode(bridge_script());
  // Injected at document creation, so jsToNative exists before the page's own scripts run, and in
  // the main world, so those scripts can see it. Subframes do not get it. The insertion has to
  // precede the load below to reach the first page.
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  m_view->page()->scripts().insert(script);
  m_view->hide();
  // Hidden until a load ends, so no blank view shows meanwhile. The success flag is ignored, so a
  // failed load also reveals the view.
  QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [this](bool) { m_view->show(); });
  const std::string address =
      program_settings::text(program_settings::kServices, program_settings::kWebPages) + kPaths[page - 1];
  if (page == 1) g_logger.LogInfo("[%s--%d]Show UserLogin Start", "CFormulaWebWindow::ShowWebWindow", 880);
  m_view->load(QUrl(QString::fromStdString(address)));
  // Logged once the load has been requested; load() returns before the page has arrived.
  if (page == 1) g_logger.LogInfo("[%s--%d]Show UserLogin End", "CFormulaWebWindow::ShowWebWindow", 883);
}

// Checks the origin again at the time of the answer, since the view may have left the page that
// sent the command. Used both by the bridge's host and by the window opener's RunScript.
void CFormulaWebWindow::NativeToRunJs(const std::string& script) {
  // Answers, which may carry the saved name and password, go to the configured pages only.
  if (!m_view || !formula_page_trusted(PageUrl())) {
    g_logger.LogError("[%s--%d]answer withheld from %s", "NativeToRunJs", 815, PageUrl().c_str());
    return;
  }
  // The function around the script makes its "return" legal and yields the value to log: "return
  // tavo.done({})" becomes "(function(){ return tavo.done({}); })()". The result arrives later,
  // through the callback.
  const QString wrapped = QStringLiteral("(function(){ %1; })()").arg(QString::fromStdString(script));
  m_view->page()->runJavaScript(wrapped, [](const QVariant& result) {
    g_logger.LogInfo("[%s--%d]result:%s", "NativeToRunJs", 818,
                     formula_redacted(result.toString().toStdString()).c_str());
  });
}

void CFormulaWebWindow::SetWindowTitle(const std::u16string& text) {
  if (dui::CControlUI* title = m_pm.FindControl(QStringLiteral("lbl_window_title"))) {
    title->SetText(QString::fromStdU16String(text));
  }
}

void CFormulaWebWindow::ShowGoBack(bool visible) {
  for (const char* name : {"GoBack", "GoBackLabel"}) {
    if (dui::CControlUI* control = m_pm.FindControl(QString::fromLatin1(name))) control->SetVisible(visible);
  }
}

void CFormulaWebWindow::GoBack() {
  // Both counts must allow the step. The engine's history may still hold pages from before a
  // FORWARD with replace 1, but the depth of 1 set there stops the user from going back to them.
  if (!m_view || WebHistoryDepth <= 1 || !m_view->history()->canGoBack()) return;
  m_view->back();
  --WebHistoryDepth;
  // From depth 2 the step lands on the first page, so the button is hidden; from 3 it stays.
  if (WebHistoryDepth == 1) win::post_message(g_hMainWnd, kMsgHideWebBack, 0, 0);
}
