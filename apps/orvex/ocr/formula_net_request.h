// The account service client: one form request, its JSON reply kept as sign-in state, user
// information and the page script's answer.
#pragma once

#include <map>
#include <string>

// The request in flight: 1 log-in page, 2 registration page, 3 personal page, 5 user
// information, 8 automatic re-login. Set by the caller before SendRequest.
extern int NetRequestKind;
// The last user-information reply, key to UTF-8 value.
extern std::map<std::string, std::string> UserInfoMap;
// The script the main window runs in the web view on the account script message.
extern std::string g_strCallbackScript;

class CFormulaNetRequest {
 public:
  // Runs the exchange on a thread of its own and returns when it has ended; always 0.
  int SendRequest(std::string method, std::string option, std::string param, std::string callback);
  // Builds the form body, performs the exchange and processes a reply that came back; 0.
  int NetRequestThread();
  // Keeps what the reply says by NetRequestKind, re-logs in once on a refused token and hands
  // the reply to the page's callback; 0.
  int ProcessNetRequestContent(const std::string& reply);

 private:
  void ProcessLogin(const std::string& reply_text, bool is_registration);
  void StoreAccount(const std::string& reply_text);
  void RunCallback(const std::string& reply_text);

  std::string m_strMethod;
  std::string m_strOption;
  std::string m_strParam;
  std::string m_strCallback;
  // Set once this request re-logged in: a second refusal is final.
  bool m_bRelogged = false;
};
