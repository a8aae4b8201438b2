// The script bridge of the account web pages: commands by table, answers as compact JSON through
// the page's callback on the "tavo" object.
#include "formula_web_bridge.h"

#include <QUrl>

#include <algorithm>
#include <cctype>
#include <regex>
#include <utility>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <shell/open.h>
#include <win/messages.h>
#include <win/text.h>

#include "formula_net_request.h"
#include "formula_service_exchange.h"
#include "foundation/account_files.h"
#include "foundation/conctrl_ini.h"
#include "foundation/logger.h"
#include "foundation/main_window_start.h"
#include "foundation/program_globals.h"
#include "foundation/program_messages.h"
#include "foundation/program_settings.h"
#include "foundation/service_json.h"
#include "foundation/startup.h"
#include "foundation/text_lookup.h"
#include "system_functions.h"

// Takes one JSON command from an account page, carries it out and answers by running a script that
// calls the page's callback. Control enters at formula_web_command, which checks the page's
// origin, parses the text, checks the network and then picks the action by tag name. A Command
// object holds what one call needs. State that must outlive a call sits in globals: FORWARD leaves
// its parameter for the next page's GETPARAM, and window changes go as posted messages that the
// main window acts on.
int WebHistoryDepth = 1;
std::string g_strFormulaParam;
std::u16string g_strWebTitle;

namespace {

constexpr const char* kFunction = "CFormulaWebWindow::jsToNative";
constexpr const char* kDone = "C ++ execution complete!";

using Value = rapidjson::Value;

std::string web_pages_base() {
  return program_settings::text(program_settings::kServices, program_settings::kWebPages);
}

// Both message parameters are zero, so anything the receiver needs must already be in a global,
// such as g_strWebTitle, before the post.
void post_to_main_window(UINT message) { win::post_message(g_hMainWnd, message, 0, 0); }

std::string json_text(const Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return buffer.GetString();
}

std::string json_string(const std::string& text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
  return buffer.GetString();
}

// Null stands for both "not an object" and "no such name". The object check must come first,
// because FindMember may only be called on an object; callers can therefore pass the null value
// used for a missing option or param.
const Value* member(const Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

// A member of another type reads as empty, like a missing one: 5 under "url" gives "". Passing the
// length keeps texts that contain a zero character whole.
std::string member_text(const Value& object, const char* name) {
  const Value* value = member(object, name);
  return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : std::string();
}

// A stored value: booleans as "true"/"false", 32-bit integers in decimal, texts unchanged,
// anything else empty.
std::string stored_form(const Value& value) {
  // IsInt holds just for 32-bit values, so 42 becomes "42" while 3000000000 and 1.5 fall through
  // to the empty text, which get_param then leaves out of its answer.
  if (value.IsBool()) return value.GetBool() ? "true" : "false";
  if (value.IsInt()) return std::to_string(value.GetInt());
  if (value.IsString()) return {value.GetString(), value.GetStringLength()};
  return {};
}

// A callback the page names is called on its "tavo" object; only dotted identifiers are taken.
std::string callback_of(const std::string& name) {
  // The name becomes part of a script, so the whole of it must match: "user.onDone" gives
  // "tavo.user.onDone", while "a();b" or an empty name gives an empty text, which answer() takes
  // as "no callback".
  static const std::regex kDotted(R"([A-Za-z_$][\w$]*(\.[A-Za-z_$][\w$]*)*)");
  return std::regex_match(name, kDotted) ? "tavo." + name : std::string();
}

// Requires an absolute address with one of the two web schemes; a bare path such as "login/" has
// no scheme and is refused, as are file and script addresses.
bool is_web_address(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url));
  return parsed.isValid() && (parsed.scheme() == QLatin1String("https") || parsed.scheme() == QLatin1String("http"));
}

// The arguments of one command and the actions that use them. The host and both JSON values are
// held by reference, so they must outlive the object; formula_web_command declares them before it
// for that reason.
class Command {
 public:
  Command(const FormulaWebHost& host, std::string callback, const Value& option, const Value& param)
      : host_(host), callback_(std::move(callback)), option_(option), param_(param) {}

  // object_text is pasted into the script as it stands, so it must already be valid JSON. With the
  // callback "tavo.done" and "{}" the script is "return tavo.done({})", which needs a surrounding
  // function to be legal; NativeToRunJs supplies that.
  void answer(const std::string& object_text) const {
    if (callback_.empty()) return;
    host_.run_script("return " + callback_ + "(" + object_text + ")");
  }

  // Opens another page in the same view and keeps the inner "param" for it. There is no answer to
  // the calling page, which is being replaced.
  void forward() const {
    const Value* inner = member(param_, "param");
    // Stored before the load starts, so the new page finds it when it sends GETPARAM. Without an
    // inner param the text is "null", which get_param skips because it is not an object.
    g_strFormulaParam = inner ? json_text(*inner) : "null";
    g_logger.LogDebug("[%s--%d]g_strFormulaParam:%s", kFunction, 760, formula_redacted(g_strFormulaParam).c_str());
    std::string url = member_text(param_, "url");
    // An "h5" address is taken as complete; for any other type the url is a path appended to the
    // configured base, and the check below then runs on the joined address.
    if (member_text(param_, "type") != "h5") url = web_pages_base() + url;
    if (!is_web_address(url)) {
      g_logger.LogError("[%s--%d]FORWARD refused: %s", kFunction, 765, url.c_str());
      return;
    }
    host_.load(url);
    const Value* replace = member(param_, "replace");
    // An integer "replace" of 1 makes the new page the first one again; otherwise the depth grows,
    // so a step from 1 to 2 shows the back button.
    WebHistoryDepth = replace && replace->IsInt() && replace->GetInt() == 1 ? 1 : WebHistoryDepth + 1;
    post_to_main_window(WebHistoryDepth > 1 ? kMsgShowWebBack : kMsgHideWebBack);
  }

  // First merges the parameter of the last FORWARD into UserInfoMap, then answers with those
  // listed keys that have a non-empty value. Entries from earlier pages stay in the map until a
  // later one of the same name overwrites them.
  void get_param() const {
    rapidjson::Document stored;
    if (ParseServiceJson(g_strFormulaParam, stored) && stored.IsObject()) {
      for (const auto& item : stored.GetObject()) {
        const std::string key(item.name.GetString(), item.name.GetStringLength());
        // A text under "binary" is stored already quoted and escaped, with a newline after it: abc
        // becomes "abc" in quotes. The answer below can then insert it unchanged, where quoting it
        // again would double the escapes.
        UserInfoMap[key] = key == "binary" && item.value.IsString() ? json_string(stored_form(item.value)) + "\n"
                                                                    : stored_form(item.value);
      }
    }
    std::string text = "{";
    const Value* list = member(param_, "list");
    if (list && list->IsArray()) {
      const auto keys = list->GetArray();
      for (rapidjson::SizeType at = 0; at < keys.Size(); ++at) {
        if (!keys[at].IsString()) continue;
        const std::string key(keys[at].GetString(), keys[at].GetStringLength());
        const auto found = UserInfoMap.find(key);
        if (found == UserInfoMap.end() || found->second.empty()) continue;
        // Other values go out as JSON strings whatever their first type was, so a stored true
        // reaches the page as "true" and 5 as "5".
        text += json_string(key) + ":" + (key == "binary" ? found->second : json_string(found->second));
        if (at + 1 != keys.Size()) text += ",";
      }
    }
    text += "}";
    g_logger.LogDebug("[%s--%d]ReturnStr For GETPARAM:%s", kFunction, 790, formula_redacted(text).c_str());
    answer(text);
  }

  void save_user() const {
    // Anything but the exact text "true", a missing setting included, counts as not saved, and the
    // two files are then not read. The setting is written by send() on a POST.
    if (g_conctrlIni.GetString(u"UserInfo", u"IsSaveUser", u"") != u"true") {
      answer(R"({"isSave":false})");
      return;
    }
    std::string name;
    std::string password;
    ReadEncryptedFile(u"FmlaName.pw", name);
    ReadEncryptedFile(u"FmlaPassWord.pw", password);
    std::string text = R"({"isSave":true)";
    // A name or password that stays empty leaves its field out, so the page can get isSave true
    // with neither of them.
    if (!name.empty()) text += R"(,"username":)" + json_string(name);
    if (!password.empty()) text += R"(,"password":)" + json_string(password);
    answer(text + "}");
  }

  void update_param() const {
    if (param_.IsObject()) {
      for (const auto& item : param_.GetObject()) {
        const auto found = UserInfoMap.find(std::string(item.name.GetString(), item.name.GetStringLength()));
        // Updates existing entries only: with just "a" in the map, {"a":1,"b":2} sets a to "1" and
        // drops b. The page gets the same "{}" in both cases.
        if (found != UserInfoMap.end()) found->second = stored_form(item.value);
      }
    }
    answer("{}");
  }

  void update_view() const {
    const Value* list = member(param_, "list");
    if (list && list->IsArray()) {
      for (const Value& element : list->GetArray()) {
        if (element.IsString() && std::string(element.GetString()) == "FormulaPanel") {
          // One message is posted per matching element, so a list naming the panel twice refreshes
          // it twice; other names are ignored.
          post_to_main_window(kMsgRefreshUserPanel);
        }
      }
    }
    answer("{}");
  }

  void go_browser() const {
    const std::string url = member_text(param_, "url");
    // No base is put in front here, unlike in forward(), so the page must give the full address. A
    // refusal is logged, and the page gets no answer either way.
    if (!is_web_address(url)) {
      g_logger.LogError("[%s--%d]GOBROWSER refused: %s", kFunction, 800, url.c_str());
      return;
    }
    shell::OpenWithDefaultApplication(win::utf8_to_utf16(url));
  }

  void send(const char* method, const std::string& option_text, const std::string& param_text) const {
    if (std::string(method) == "POST") {
      // The choice is written before the request goes out and only when it is a real boolean; a
      // POST without it leaves the earlier setting alone.
      const Value* save = member(option_, "isSaveUser");
      if (save && save->IsBool())
        g_conctrlIni.SetString(u"UserInfo", u"IsSaveUser", save->GetBool() ? u"true" : u"false");
    }
    CFormulaNetRequest request;
    request.SendRequest(method, option_text, param_text, callback_);
  }

 private:
  const FormulaWebHost& host_;
  std::string callback_;
  const Value& option_;
  const Value& param_;
};

}  // namespace

bool formula_page_trusted(const std::string& page_url) {
  const QUrl page(QString::fromStdString(page_url));
  const QUrl base(QString::fromStdString(web_pages_base()));
  return page.isValid() && base.isValid() && page.scheme() == QLatin1String("https") &&
         base.scheme() == QLatin1String("https") && !page.host().isEmpty() &&
         page.host().compare(base.host(), Qt::CaseInsensitive) == 0 && page.port(443) == base.port(443);
}

// The code must match a table entry exactly, case included; a code that is not listed gets the
// final "en".
std::string formula_language_tag(std::u16string_view language_code) {
  static const std::pair<std::u16string_view, const char*> kTags[] = {
      {u"zho", "zh-Hans"}, {u"zho_nan", "zh-Hant"}, {u"eng", "en"}, {u"rus", "ru"}, {u"fra", "fr"},
      {u"ita", "it"},      {u"spa", "es"},          {u"deu", "de"}, {u"por", "pt"}, {u"jpn", "ja"},
      {u"vie", "vi"},      {u"ces", "cs"},          {u"kor", "ko"}, {u"ara", "en"}, {u"rou", "ro"},
  };
  for (const auto& [code, tag] : kTags) {
    if (code == language_code) return tag;
  }
  return "en";
}

std::string formula_web_command(const std::string& text, const FormulaWebHost& host) {
  g_logger.LogDebug("[%s--%d]jsContent:%s", kFunction, 700, formula_redacted(text).c_str());
  // Credentials and commands stay with the configured pages: any other page gets nothing.
  const std::string page = host.page_url();
  // Comes before parsing and before the network answer, so a page of another origin causes no
  // action and no callback; it still gets the usual return text.
  if (!formula_page_trusted(page)) {
    g_logger.LogError("[%s--%d]command from an untrusted page refused: %s", kFunction, 705, page.c_str());
    return kDone;
  }
  rapidjson::Document command;
  // Stands in for a missing option or param, so that Command can hold references in either case;
  // being null, it makes each member lookup fail quietly.
  const Value none;
  const bool parsed = ParseServiceJson(text, command) && command.IsObject();
  const Value* option = parsed ? member(command, "option") : nullptr;
  const Value* param = parsed ? member(command, "param") : nullptr;
  std::string tag = parsed ? member_text(command, "tagname") : std::string();
  // Tag names match in any case, so "getParam" works like "GETPARAM". The lambda takes unsigned
  // char because toupper is undefined for negative char values.
  std::transform(tag.begin(), tag.end(), tag.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const std::string callback_name = parsed ? member_text(command, "callback") : std::string();
  const std::string callback = callback_of(callback_name);
  // A refused callback does not stop the command: the action still runs, and only its answer is
  // dropped.
  if (!callback_name.empty() && callback.empty()) {
    g_logger.LogError("[%s--%d]callback refused: %s", kFunction, 712, callback_name.c_str());
  }
  const Command run(host, callback, option ? *option : none, param ? *param : none);
  // Applies to all tags, even those that need no network such as BACK or CLOSE: offline, the page
  // gets {"network":0} and nothing is dispatched.
  if (!CheckNetworkConnectionStatus()) {
    run.answer(R"({"network":0})");
    post_to_main_window(kMsgNoNetwork);
    return kDone;
  }
  const std::string option_text = option ? json_text(*option) : "null";
  const std::string param_text = param ? json_text(*param) : "null";
  if (tag == "GET" || tag == "POST") {
    run.send(tag == "GET" ? "GET" : "POST", option_text, param_text);
  } else if (tag == "FORWARD") {
    run.forward();
  } else if (tag == "GETPARAM") {
    run.get_param();
  } else if (tag == "BACK") {
    post_to_main_window(kMsgWebGoBack);
  } else if (tag == "CLOSE") {
    post_to_main_window(kMsgLoginFinished);
  } else if (tag == "GOBROWSER") {
    run.go_browser();
  } else if (tag == "SAVEUSER") {
    run.save_user();
  } else if (tag == "OVERSEAS") {
    run.answer(g_bOverseasDevice ? R"({"overseas":0})" : R"({"overseas":1})");
  } else if (tag == "LOGOUT") {
    post_to_main_window(kMsgLoggedOut);
  } else if (tag == "WARNING") {
    host.warn(win::utf8_to_utf16(member_text(param ? *param : none, "msg")));
  } else if (tag == "UPDATEPARAM") {
    run.update_param();
  } else if (tag == "UPDATEVIEW") {
    run.update_view();
  } else if (tag == "UPDATEHEADER") {
    // The title must be in the global before the message is posted, since the message carries no
    // text.
    g_strWebTitle = TranslateText(QString::fromStdString(member_text(param ? *param : none, "title"))).toStdU16String();
    post_to_main_window(kMsgSetWebTitle);
  } else if (tag == "LANG") {
    run.answer(R"({"lang":)" + json_string(formula_language_tag(g_strLanguageCode)) + "}");
  }
  return kDone;
}
