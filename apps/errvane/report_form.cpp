// The crash report's failure-report form: body and headers.
#include "report_form.h"

#include <online/failure_report.h>
#include <program_settings.h>
#include <win/text.h>


std::string BuildReportFormBody(const std::string& objectKey, const ReportSender& sender, const ReportTexts& texts) {
  return "objectName=" + FormValue(objectKey) + "&sn=" + FormValue(sender.serial) +
         "&sv=" + FormValue(sender.softVersion) + "&fv=&os=" + FormValue(sender.osName) +
         "&lang=" + FormValue(sender.languageCode) + "&domestic=" + (sender.isOverseas ? "0" : "1") +
         "&productName=TAVO_Orvex" +
         "&content=" + FormValueOr(FirstUnits(texts.description, kReportDescriptionUnits), "nothing") +
         "&firstName=" + FormValueOr(texts.firstName, "Tavo+Orvex") +
         "&lastName=" + FormValueOr(texts.lastName, "Crash_Report") + "&email=" + FormValue(texts.eMail);
}

// One string holds all the headers, each ended by CRLF, the last one too. T-ID and U-ID go out
// with no value.
std::string BuildReportHeaders(const ReportSender& sender) {
  return "Content-Type: application/x-www-form-urlencoded\r\nudid: " + win::utf16_to_utf8(sender.serial) +
         "\r\nApp-Key: " + program_settings::text(program_settings::kIdentity, program_settings::kAppKey) +
         "\r\nT-ID: \r\nU-ID: \r\nChannel: " + (sender.isOverseas ? "US" : "CN") + "\r\nApi-Build: 1\r\nApp-Bundle: " +
         program_settings::text(program_settings::kIdentity, program_settings::kErrvaneAppBundle) + "\r\n";
}
