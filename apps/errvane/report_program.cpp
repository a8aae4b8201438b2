// The error-report program's run: the dump rule, the gathering, the window, the clean-up.
#include "report_program.h"

#include <ctime>
#include <memory>

#include <app_paths.h>
#include <font_resource_loader.h>
#include <ini_file.h>
#include <message_box.h>
#include <online/oss_upload.h>
#include <program_settings.h>
#include <public_data.h>
#include <startup_steps.h>
#include <system_functions.h>
#include <translate_xml.h>
#include <win/text.h>

#include "errvane_wnd.h"
#include "report_files.h"

namespace fs = std::filesystem;

namespace {

// A missing entry and an empty one both end as zho. The code also becomes part of the translation
// file's name and picks the window's skin folder.
std::u16string ReadLanguageCode(IniFile& settings) {
  const std::string code = settings.read("LanguageType", "LanguageTypeSelect").value_or("");
  return code.empty() ? u"zho" : win::utf8_to_utf16(code);
}

// The serial number has to be read first, since the region flag is worked out from it. The "1.x"
// stands in only for a missing version entry; one that is present but empty stays empty.
ReportSender ReadReportSender(IniFile& settings, const std::u16string& languageCode) {
  ReportSender sender;
  sender.serial = ReadDeviceId();
  sender.isOverseas = IsOverseasDevice(sender.serial) != 0;
  sender.softVersion = settings.read("SoftVersion", "CurrentSoftVersion").value_or("1.x");
  sender.osName = CPublicData::GetOSName();
  sender.languageCode = win::utf16_to_utf8(languageCode);
  return sender;
}

}  // namespace

// An empty result means refusal, whether the info folder is unknown or the dump fails the check,
// and main then ends before any window or deletion.
std::u16string AcceptedInfoFolder(const fs::path& dump) {
  GetKnownFolders();
  const std::u16string infoFolder = CPublicData::GetInfoPath();
  if (infoFolder.empty() || !IsAcceptedDumpPath(dump, win::utf16_to_utf8(infoFolder))) return {};
  return infoFolder;
}

// Every step past the gathering runs whatever came before it, so the files are removed even if the
// window could not be created.
int RunErrorReport(const fs::path& dump, const std::u16string& infoFolder, const std::u16string& programFolder) {
  ReportFiles report;
  const std::u16string tempFolder = CPublicData::GetTavoTempPath();
  // Without a temporary folder no logs are copied, and the report goes on with the dump alone.
  if (!tempFolder.empty()) {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    // The names are appended to infoFolder without a separator, so it has to end in "/".
    GatherDayLogs(win::utf16_to_utf8(infoFolder + u"QJ_log/"), win::utf16_to_utf8(tempFolder), day, report);
  }

  IniFile settings(win::utf16_to_utf8(infoFolder + u"config.ini"));
  const std::u16string languageCode = ReadLanguageCode(settings);
  g_storage_client_id_key = program_settings::kErrvaneStorageClientId;
  const QString programFolderText = QString::fromStdU16String(programFolder);
  CFontResourceLoader fonts;
  fonts.LoadRegular(programFolderText + QStringLiteral("Fonts/msyh.ttf"));
  fonts.LoadBold(programFolderText + QStringLiteral("Fonts/msyhbd.ttf"));
  // SetTranslateMap is given a bare pointer, so this owner has to live as long as windows may use
  // the map. The pointer is set back to null below, before the owner is destroyed.
  const std::unique_ptr<dui::TranslateMap> translation = CTranslateXml::GetInstance()->ReadTranslateMap(
      programFolder + u"skin/Language/translate_" + languageCode + u".xml");
  dui::CPaintManagerUI::SetTranslateMap(translation.get());
  dui::CPaintManagerUI::SetInstance(programFolderText);

  // Added after the logs, so the dump stands last in the list, and the list is never empty when
  // the window sends it.
  report.Add(kDumpFile, win::utf8_to_utf16(dump.string()));
  // Declared outside the block so that the value outlives the window. The block's end destroys the
  // window, and with it any wait for the worker, before the files are deleted.
  int result = CErrvaneWnd::kResultNone;
  {
    CErrvaneWnd window(languageCode);
    window.SetArchivePath(infoFolder + u"DumpReportFile.zip");
    window.SetReportFiles(report);
    window.SetReportSender(ReadReportSender(settings, languageCode));
    // If creation fails, the result stays kResultNone: no thanks are shown, and the clean-up still
    // runs.
    if (window.Create(nullptr, QStringLiteral("Error Report"), dui::UI_WNDSTYLE_DIALOG, 0)) {
      window.CenterWindow();
      window.ShowModal();
    }
    result = window.GetResult();
  }
  if (result == CErrvaneWnd::kResultSent)
    DuiMessageBox(nullptr, QStringLiteral("您的问题已经反馈成功，我们的客服人员会在48小时之内与您取得联系！"),
                  QString(), 0, 0, 0);
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
  DeleteReportFiles(report);
  return 0;
}
