// The failure-report form that announces a stored report archive to the scanner service.
#pragma once

#include <online/failure_report.h>

#include <string>

// What the user typed into the report window.
struct ReportTexts {
  std::u16string description;
  std::u16string firstName;
  std::u16string lastName;
  std::u16string eMail;
};

// Who sends the report: read once at start.
struct ReportSender {
  std::u16string serial;    // the device's serial number, empty without a camera
  bool isOverseas = false;  // the device's region flag
  std::string softVersion;  // [SoftVersion] CurrentSoftVersion of the settings, "1.x" when unset
  std::string osName;
  std::string languageCode;
};

// The description is sent as at most this many UTF-16 units.
inline constexpr std::size_t kReportDescriptionUnits = 1024;
// The form body in the service's field order; every value percent-encoded from UTF-8, so an "&"
// or "=" typed by the user stays inside its field. Empty texts send the fixed stand-ins.
std::string BuildReportFormBody(const std::string& objectKey, const ReportSender& sender, const ReportTexts& texts);

// The request's headers; libcurl adds Content-Length itself.
std::string BuildReportHeaders(const ReportSender& sender);
