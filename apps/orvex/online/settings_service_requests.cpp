// The settings requests to the scanner service.
#include "settings_service_requests.h"

#include "foundation/logger.h"
#include "foundation/program_globals.h"
#include "foundation/program_settings.h"
#include "foundation/request_limits.h"
#include "foundation/startup.h"
#include "foundation/system_functions.h"
#include "online/oss_upload.h"

#include <http/http.h>
#include <service_json.h>

#include <initializer_list>
#include <utility>

namespace {

// Builds the scanner service's two request URLs, sends them and, for the channel report, records
// the verdict. A URL comes from one of the two builders, both of which join their values in
// BuildQuery, and then goes through SendServiceRequest, which turns the HTTP response into a
// ServiceReply. Callers must look at isSent before status, and at status before body.
// UpdateTrainningEMail runs that whole path and keeps its result both in g_nUpdateTrainning and in
// the ini file.
constexpr const char* kVersionQueryPath = "tavo_scanner/v1/v_n.do";
constexpr const char* kChannelReportPath = "tavo_scanner/v1/save_type.do";
constexpr int kReportAccepted = 1000;

// Only the values are encoded, so keys must be plain URL text. The separator depends on the query
// built so far: a=1 and b=2 give "a=1&b=2", with no leading "&".
std::string BuildQuery(std::initializer_list<std::pair<const char*, std::string>> values) {
  std::string query;
  for (const auto& [key, value] : values) {
    std::string encoded;
    UrlEncode(encoded, value);
    query += (query.empty() ? "" : "&") + std::string(key) + "=" + encoded;
  }
  return query;
}

std::string SystemName() {
  std::string name;
  GetWindowsVersionName(name);
  return name;
}

// The blank entry at index 0 lets the channel number index the table directly: 4 gives "Others",
// while 0 or 5 gives an empty name.
const char* ChannelName(int channel) {
  static constexpr const char* kNames[] = {"", "Amazon", "Indiegogo", "TAVO Online Store", "Others"};
  return channel >= 1 && channel <= 4 ? kNames[channel] : "";
}

}  // namespace

std::string BuildVersionQueryUrl() {
  return scanner_service_https_base() + kVersionQueryPath + "?" +
         BuildQuery({{"os", SystemName()},
                     {"domestic", g_bOverseasDevice ? "0" : "1"},
                     {"lang", CPublicData::UnicodeToUtf8(g_strLanguageCode)},
                     {"sv", g_strSoftVersion},
                     {"sn", CPublicData::UnicodeToUtf8(g_deviceId)}});
}

// Channel 3 sends online=1 with its name; channel 0 or 7 sends online=0 with an empty name.
std::string BuildChannelReportUrl(int part) {
  const int channel = g_nPurchaseChannel;
  return scanner_service_https_base() + kChannelReportPath + "?" +
         BuildQuery({{"os", SystemName()},
                     {"version", g_strSoftVersion},
                     {"sn", CPublicData::UnicodeToUtf8(g_deviceId)},
                     {"online", channel == 0 || channel > 4 ? "0" : "1"},
                     {"email", CPublicData::UnicodeToUtf8(g_strTrainingEMail)},
                     {"part", std::to_string(part)},
                     {"channel", ChannelName(channel)}});
}

ServiceReply SendServiceRequest(const std::string& url, bool isPost, const RequestLimits& limits) {
  ServiceReply reply;
  // Returns the default reply, so the caller sees isSent false with status and error both 0.
  if (!url.starts_with("https://")) return reply;
  http::Request request;
  request.url = url;
  request.verb = isPost ? "POST" : "GET";
  ApplyRequestLimits(request, limits);
  request.ca_file = program_settings::text(program_settings::kTls, program_settings::kCaFile);
  const http::Response response = http::perform(request);
  reply.error = response.error;
  reply.status = response.status;
  // A transfer that broke off after a status arrived still counts as answered; its error is kept
  // and its body withheld.
  reply.isSent = response.ok() || response.status != 0;
  if (response.ok()) reply.body = response.body;
  return reply;
}

bool UpdateTrainningEMail(int part) {
  const std::string url = BuildChannelReportUrl(part);
  g_logger.LogInfo("[%s--%d]PostUrl:%s", "CSettingDialogUnfinished::UpdateTrainningEMail", __LINE__, url.c_str());
  const ServiceReply reply = SendServiceRequest(url, true, request_limits::kChannelReport);
  // Leaves before the global and the ini are touched, so an unanswered report keeps the earlier
  // registration state.
  if (!reply.isSent) return false;
  // Starts from the stored value because a 200 reply that is no JSON object decides nothing: the
  // old value is written back and the result is false.
  int registered = g_nUpdateTrainning;
  bool isAccepted = false;
  if (reply.status != 200) {
    registered = 0;
    g_logger.LogError("[%s--%d]Network Error:Send Http Request Failed",
                      "CSettingDialogUnfinished::UpdateTrainningEMail", __LINE__);
  } else {
    rapidjson::Document document;
    // FindMember may only be called on an object, hence the IsObject test before it.
    if (ParseServiceJson(reply.body, document) && document.IsObject()) {
      const auto member = document.FindMember("code");
      // A missing code, or one that is not an integer, counts as 0 and is thus a refusal: 1000
      // gives registered 1, the string "1000" gives 0.
      const int code = member != document.MemberEnd() && member->value.IsInt() ? member->value.GetInt() : 0;
      isAccepted = code == kReportAccepted;
      registered = isAccepted ? 1 : 0;
      if (!isAccepted) {
        g_logger.LogError("[%s--%d]Network Error:return code%d", "CSettingDialogUnfinished::UpdateTrainningEMail",
                          __LINE__, code);
      }
    }
  }
  g_nUpdateTrainning = registered;
  g_conctrlIni.SetInt(u"SettingInfo", u"UpdateTrainning", registered);
  return isAccepted;
}
