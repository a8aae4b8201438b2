// Every program-wide constant and object of the main program's foundation, in the order they
// are built (and destroyed in reverse). The logger is built in its own file: it depends on nothing.
#include "program_globals.h"

#include <win/clock.h>
#include <win/text.h>

#include "device_files.h"
#include "program_settings.h"

namespace {

// Builds the program-wide constants and state during static initialization, from top to bottom.
// The service addresses are read from the settings file at that moment and joined to fixed paths,
// so a later change to the file does not reach them. A missing key gives an empty host and leaves
// the path alone, for example "/m/".
std::u16string service(std::string_view key, std::u16string_view path = {}) {
  return program_settings::wide_text(program_settings::kServices, key) + std::u16string(path);
}

}  // namespace

const std::string g_strSoftVersion = "1.0.241126";
const std::u16string g_strAppDisplayName = u"Tavo Orvex";
const std::string g_strVersionLabelPrefix = "Orvex_";
// Label and pattern alternate between the bars and a double bar ends the list, so entries must be
// added or removed in pairs.
const std::u16string g_strMediaFileFilter = u"*.jpg *.mp4 |*.jpg; *.jpeg; *.mp4|JPEG (*.jpg)|*.jpg|MP4 (*.mp4)|*.mp4||";
const std::u16string g_strHttpOk = u"200";
const std::u16string g_strScannerServiceBase = service(program_settings::kScannerService);
const std::u16string g_strWebFormBase = service(program_settings::kWebLinkService, u"/m/");
// The domestic and overseas help pages share one host and differ only in the last path segment.
const std::u16string g_strEdgeClipHelpDomestic = service(program_settings::kWebLinkService, u"/m/a/4SNQHChheX");
const std::u16string g_strEdgeClipHelpOverseas = service(program_settings::kWebLinkService, u"/m/a/ZseFqA0z3c");
const std::u16string g_strProCutHelpDomestic = service(program_settings::kWebLinkService, u"/m/a/tjLcvHEukf");
const std::u16string g_strProCutHelpOverseas = service(program_settings::kWebLinkService, u"/m/a/2Pf3rGDAJU");
const std::string g_strUserInfoUrl =
    program_settings::text(program_settings::kServices, program_settings::kAccountService) + "/api/userInfo/getInfo";
const std::string g_strLoginUrl =
    program_settings::text(program_settings::kServices, program_settings::kLoginService) + "/api/v1/login";
const std::string g_strStorageClientId =
    program_settings::text(program_settings::kIdentity, program_settings::kStorageClientId);
const std::u16string g_strPandocName = u"pandoc-2.9.2.1";
const std::string g_strPandocCommand = "pandoc_xp";
const std::u16string g_strUpdaterExe = u"TavoDaltoUpdate";

// The constants above use none of the objects from here on; a global whose initializer reads one
// of these must be defined after it.
APP_PATHS g_appPaths;
std::u16string g_strProgramFolder;
std::u16string g_strLanguageCode;
std::vector<std::u16string> g_vecLanguageCodes;
std::vector<std::u16string> g_vecLanguageNames;
CConctrlIni g_conctrlIni;
std::u16string documentsFolder;
std::u16string roamingAppDataFolder;
std::vector<CDeviceUILimit> g_vecDeviceUILimit;
std::vector<CPublicData::DEVICE_PARAM> g_vecDeviceParam;
std::u16string g_devicePid;
std::u16string g_deviceAudioName;
std::u16string g_deviceVid;
std::u16string g_deviceId;
std::u16string g_deviceName;
std::u16string g_strTrainingEMail;
// The cast narrows the millisecond count to int, so a count past 2147483647, about 24.9 days, does
// not fit and can start the numbering below zero.
std::atomic<int> g_nThumbnailIndex{static_cast<int>(win::monotonic_ms())};

// Starts at 1, so the folder counts as ready until another value is stored.
std::atomic<int> storageFolderReady{1};
int g_maxCaptureWidth = 3264;
int g_maxCaptureHeight = 2448;
int g_nStorageQuality = 3;
int g_nPowerLineFrequency = 1;
int g_nAllowNetwork = 1;
int g_nCustomResolution = -1;
std::u16string g_strShownVersion;
