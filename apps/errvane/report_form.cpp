// The failure-report form: body, headers and the post.
#include "report_form.h"

#include <http/http.h>
#include <online/oss_upload.h>
#include <program_settings.h>
#include <system_functions.h>
#include <win/text.h>

namespace {

std::string Encoded(const std::u16string& text) {
  std::string out;
  return UrlEncode(out, win::utf16_to_utf8(text));
}

std::string Encoded(const std::string& text) {
  std::string out;
  return UrlEncode(out, text);
}

// The first units of text, without splitting a surrogate pair.
std::u16string Cut(const std::u16string& text, std::size_t units) {
  if (text.size() <= units) return text;
  if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) --units;
  return text.substr(0, units);
}

std::string TextOrStandIn(const std::u16string& text, const char* standIn) {
  return text.empty() ? std::string(standIn) : Encoded(text);
}

}  // namespace

std::string BuildReportFormBody(const std::string& objectKey, const ReportSender& sender, const ReportTexts& texts) {
  return "objectName=" + Encoded(objectKey) + "&sn=" + Encoded(sender.serial) + "&sv=" + Encoded(sender.softVersion) +
         "&fv=&os=" + Encoded(sender.osName) + "&lang=" + Encoded(sender.languageCode) +
         "&domestic=" + (sender.isOverseas ? "0" : "1") + "&productName=TAVO_Orvex" +
         "&content=" + TextOrStandIn(Cut(texts.description, kReportDescriptionUnits), "nothing") +
         "&firstName=" + TextOrStandIn(texts.firstName, "Tavo+Orvex") +
         "&lastName=" + TextOrStandIn(texts.lastName, "Crash_Report") + "&email=" + Encoded(texts.eMail);
}

std::string BuildReportHeaders(const ReportSender& sender) {
  return "Content-Type: application/x-www-form-urlencoded\r\nudid: " + win::utf16_to_utf8(sender.serial) +
         "\r\nApp-Key: " + program_settings::text(program_settings::kIdentity, program_settings::kAppKey) +
         "\r\nT-ID: \r\nU-ID: \r\nChannel: " + (sender.isOverseas ? "US" : "CN") + "\r\nApi-Build: 1\r\nApp-Bundle: " +
         program_settings::text(program_settings::kIdentity, program_settings::kErrvaneAppBundle) + "\r\n";
}

bool PostReportForm(const std::string& body, const std::string& headers) {
  http::Request request;
  // The report names the user and their device: never over plain HTTP.
  request.url = scanner_service_https_base() + kReportFormPath;
  request.verb = "POST";
  request.headers = headers;
  request.body = body;
  request.connect_timeout_ms = 15000;
  request.receive_timeout_ms = 60000;
  request.ca_file = program_settings::text(program_settings::kTls, program_settings::kCaFile);
  const http::Response response = http::perform(request);
  return response.ok() && response.status == 200;
}
