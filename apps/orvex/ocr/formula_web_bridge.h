// The script bridge of the account web pages: one command text from a page, carried out and
// answered through the page's callback, only for pages of the configured web-pages origin.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Pages navigated by FORWARD (1 = the first page), kept for the program's life.
extern int WebHistoryDepth;
// The parameter of the last FORWARD, as JSON text; read by GETPARAM.
extern std::string g_strFormulaParam;
// The page title left by UPDATEHEADER for the main window.
extern std::u16string g_strWebTitle;

// What the bridge needs of its web window; tests stand in for it.
struct FormulaWebHost {
  // The address of the view's top-level page.
  std::function<std::string()> page_url;
  // Loads an address in the view.
  std::function<void(const std::string& url)> load;
  // Runs "return ..." in the page (NativeToRunJs).
  std::function<void(const std::string& script)> run_script;
  // The WARNING command's message box over the main window.
  std::function<void(const std::u16string& text)> warn;
};

// True when the page lies on the web-pages origin (scheme https, same host and port).
bool formula_page_trusted(const std::string& page_url);

// "zh-Hans", "zh-Hant", "en", ... by UI language code; "en" for any other.
std::string formula_language_tag(std::u16string_view language_code);

// Carries out one command text of a page ({"tagname", "option", "param", "callback"}); always
// "C ++ execution complete!".
std::string formula_web_command(const std::string& text, const FormulaWebHost& host);
