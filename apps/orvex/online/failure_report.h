// What the two failure reports (a page processed wrongly, a crash) share: the day's log names,
// the stored archive's key, and the form announcing it to the scanner service.
#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <string>

// The day's logs in the user info folder's "QJ_log": the main program's, the page library's, the
// image-processing server's and the camera engine's, in that order.
enum DayLog {
  kMainDayLog,
  kJWAppDayLog,
  kImgProDayLog,
  kCameraDayLog
};
std::array<std::string, 4> DayLogNames(const std::tm& day);

// The storage key of a report archive sent at local time `sent` from the device with this serial.
std::string ReportObjectKey(const std::u16string& serial, const std::tm& sent);

// Where the form goes, under the scanner service's base address.
inline constexpr const char* kReportFormPath = "tavo_scanner/v1/uploadFailureFiles.do";

// A form value: the text's UTF-8 bytes percent-encoded, so an "&" or "=" stays inside its field.
std::string FormValue(const std::u16string& text);
std::string FormValue(const std::string& utf8);
// A typed text, or the stand-in the service expects for an empty one.
std::string FormValueOr(const std::u16string& text, const char* standIn);

// The first units of text, without splitting a surrogate pair.
std::u16string FirstUnits(const std::u16string& text, std::size_t units);

// POSTs the form to the scanner service over verified HTTPS; true only for status 200.
bool PostReportForm(const std::string& body, const std::string& headers);
