// One exchange with the account service: the service header set, https only, verified peers.
#include "formula_service_exchange.h"

#include <regex>
#include <utility>

#include <http/http.h>
#include <win/text.h>

#include "formula_form_body.h"
#include "foundation/account_token.h"
#include "foundation/conctrl_ini.h"
#include "foundation/logger.h"
#include "foundation/program_globals.h"
#include "foundation/program_settings.h"
#include "foundation/startup.h"

namespace {

constexpr const char* kThreadFunction = "CFormulaNetRequest::NetRequestThread";

}  // namespace

// Settings, token and user id are looked up on each call, so a request carries the account state
// of that moment. body_length has to be the byte count of the body sent with these headers.
std::string formula_service_headers(std::size_t body_length) {
  const std::string app_key = program_settings::text(program_settings::kIdentity, program_settings::kAppKey);
  return "Content-Length: " + std::to_string(body_length) +
         "\r\nContent-Type: application/x-www-form-urlencoded\r\nudid: " + win::utf16_to_utf8(g_deviceId) +
         "\r\nApp-Key: " + app_key + "\r\nT-ID: " + win::utf16_to_utf8(LoadAccountToken()) +
         "\r\nU-ID: " + win::utf16_to_utf8(g_conctrlIni.GetString(u"UserInfo", u"ID", u"")) +
         "\r\nChannel: " + (g_bOverseasDevice ? "US" : "CN") + "\r\nApi-Build: 1\r\nApp-Bundle: " + app_key + "\r\n";
}

// Two passes, form fields first and JSON members second, with names matched in any case:
// "a=1&token=abc&b=2" becomes "a=1&token=***&b=2". The JSON pattern takes a backslash together
// with the character after it, so an escaped quote inside a value does not end the match early.
std::string formula_redacted(const std::string& text) {
  static const std::regex kFormField("(^|[&?])(password|token)=[^&]*", std::regex::icase);
  static const std::regex kJsonMember(R"re(("(password|token)"\s*:\s*)"(?:[^"\\]|\\.)*")re", std::regex::icase);
  return std::regex_replace(std::regex_replace(text, kFormField, "$1$2=***"), kJsonMember, "$1\"***\"");
}

http::Response formula_service_send(const std::string& verb, const std::string& url, const std::string& body,
                                    const RequestLimits& limits, const std::atomic<bool>* cancel) {
  http::Request request;
  ApplyRequestLimits(request, limits);
  // Passed on as a pointer, so the flag must outlive this call.
  request.cancel = cancel;
  request.ca_file = program_settings::text(program_settings::kTls, program_settings::kCaFile);
  request.verb = verb;
  request.url = url;
  request.body = body;
  request.headers = formula_service_headers(request.body.size());
  // Credentials travel only over TLS: any other scheme is refused before a byte is sent.
  if (request.url.starts_with("https://")) return http::perform(request);
  http::Response refused;
  refused.error_text = "only https addresses are used";
  return refused;
}

// The exact text "POST" selects the first branch; "post" would go out as a GET. No cancel flag is
// passed on, so a caller cannot break off this exchange.
FormulaServiceReply formula_service_exchange(const std::string& method, const std::string& url, const std::string& body,
                                             const std::string& param_text) {
  http::Response response;
  if (method == "POST") {
    g_logger.LogInfo("[%s--%d]PostUrl = %s, strAdditionalData:%s", kThreadFunction, 256, formula_redacted(url).c_str(),
                     formula_redacted(body).c_str());
    response = formula_service_send("POST", url, body, request_limits::kAccountReply);
  } else {
    // The parameters move into the address, so the body sent is empty and Content-Length is 0. The
    // log line gets a redacted copy while the request uses the full address.
    const std::string address = formula_get_address(url, body);
    g_logger.LogInfo("[%s--%d]GetUrl = %s", kThreadFunction, 271, formula_redacted(address).c_str());
    response = formula_service_send("GET", address, "", request_limits::kAccountReply);
  }
  FormulaServiceReply reply;
  if (response.ok() && (response.status == 200 || response.status == 201)) {
    reply.ok = true;
    reply.text = std::move(response.body);
    return reply;
  }
  // Reached with ok still false and text empty: status, error and response body go to the log and
  // not to the caller.
  g_logger.LogError(
      "[%s--%d]SendHttpRequest: res = %d, res_code = %ld, strErrorCurl= %s, m_strParam = %s, ResponseContent = %s",
      kThreadFunction, 348, response.error, response.status, response.error_text.c_str(),
      formula_redacted(param_text).c_str(), formula_redacted(response.body).c_str());
  return reply;
}
