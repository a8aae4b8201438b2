// The failure-report form's value rules and its post.
#include "online/failure_report.h"

#include <http/http.h>
#include <online/oss_upload.h>
#include <program_settings.h>
#include <request_limits.h>
#include <system_functions.h>
#include <win/text.h>

#include <cstdio>

namespace {

// Builds the parts of a failure report and posts the finished form. Log names and the archive key
// come from a std::tm passed in, so the same time gives the same names. PostReportForm sends body
// and headers as given, which is why each value has to go through FormValue or FormValueOr before
// it is joined into the body.
std::string format_name(const char* pattern, int first, int second, int third) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, first, second, third);
  return name;
}

}  // namespace

// For 5 March 2024 (tm_year 124, tm_mon 2) this gives "2024-3-5.log" first and
// "camvex2024-03-05.log" last. The array order must match DayLog, whose values index it.
std::array<std::string, 4> DayLogNames(const std::tm& day) {
  const int year = day.tm_year + 1900;
  const int month = day.tm_mon + 1;
  return {format_name("%d-%d-%d.log", year, month, day.tm_mday),
          format_name("%d-%d-%d_JWApp.log", year, month, day.tm_mday),
          format_name("%d-%d-%d_ImgPro.log", year, month, day.tm_mday),
          format_name("camvex%02d-%02d-%02d.log", year, month, day.tm_mday)};
}

// No field is padded: 09:07:03 on 5 March 2024 ends in "2024-3-5-9-7-3". Two reports from one
// device within the same second get the same key.
std::string ReportObjectKey(const std::u16string& serial, const std::tm& sent) {
  return "client-failure-file/" + win::utf16_to_utf8(serial) + "/" + std::to_string(sent.tm_year + 1900) + "-" +
         std::to_string(sent.tm_mon + 1) + "-" + std::to_string(sent.tm_mday) + "-" + std::to_string(sent.tm_hour) +
         "-" + std::to_string(sent.tm_min) + "-" + std::to_string(sent.tm_sec) + "/ProcessingErrorFile.zip";
}

std::string FormValue(const std::string& utf8) {
  std::string out;
  return UrlEncode(out, utf8);
}

std::string FormValue(const std::u16string& text) { return FormValue(win::utf16_to_utf8(text)); }

std::string FormValueOr(const std::u16string& text, const char* standIn) {
  return text.empty() ? std::string(standIn) : FormValue(text);
}

std::u16string FirstUnits(const std::u16string& text, std::size_t units) {
  if (text.size() <= units) return text;
  // A high surrogate as the last kept unit would lose its partner, so the cut moves back by one:
  // "a" plus an emoji is three units, and a limit of 2 keeps just "a".
  if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) --units;
  return text.substr(0, units);
}

bool PostReportForm(const std::string& body, const std::string& headers) {
  http::Request request;
  // The report names the user and their device: never over plain HTTP.
  request.url = scanner_service_https_base() + kReportFormPath;
  request.verb = "POST";
  request.headers = headers;
  request.body = body;
  ApplyRequestLimits(request, request_limits::kServiceReply);
  request.ca_file = program_settings::text(program_settings::kTls, program_settings::kCaFile);
  const http::Response response = http::perform(request);
  return response.ok() && response.status == 200;
}
