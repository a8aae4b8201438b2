// Program-wide constants and objects of the main program, built before main in one place.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "app_paths.h"
#include "conctrl_ini.h"
#include "public_data.h"

// Constant texts. The service addresses are program.ini's hosts with fixed paths.
extern const std::string g_strSoftVersion;
extern const std::u16string g_strAppDisplayName;
extern const std::string g_strVersionLabelPrefix;
extern const std::u16string g_strMediaFileFilter;
extern const std::u16string g_strHttpOk;
extern const std::u16string g_strScannerServiceBase;
extern const std::u16string g_strWebFormBase;
extern const std::u16string g_strEdgeClipHelpDomestic;
extern const std::u16string g_strEdgeClipHelpOverseas;
extern const std::u16string g_strProCutHelpDomestic;
extern const std::u16string g_strProCutHelpOverseas;
extern const std::string g_strUserInfoUrl;
extern const std::string g_strLoginUrl;
extern const std::string g_strStorageClientId;
extern const std::u16string g_strPandocName;
extern const std::string g_strPandocCommand;
extern const std::u16string g_strUpdaterExe;

// Objects (g_appPaths and the known folders: app_paths.h; g_conctrlIni: conctrl_ini.h;
// g_logger: logger.h).
extern std::u16string g_strProgramFolder;
extern std::u16string g_strLanguageCode;
extern std::vector<std::u16string> g_vecLanguageCodes;
extern std::vector<std::u16string> g_vecLanguageNames;
extern std::vector<CPublicData::DEVICE_PARAM> g_vecDeviceParam;
extern std::u16string g_devicePid;
extern std::u16string g_deviceAudioName;
extern std::u16string g_deviceVid;
extern std::u16string g_deviceId;
extern std::u16string g_deviceName;
extern std::u16string g_strTrainingEMail;
// Next thumbnail file number; starts at the system tick count; two threads never get one number twice.
extern std::atomic<int> g_nThumbnailIndex;

// The largest picture of the current camera, 3264 x 2448 until a model is known.
extern int g_maxCaptureWidth;
extern int g_maxCaptureHeight;

// Values the settings dialog and the scan side share.
extern int g_nStorageQuality;             // picture storage quality: 1 low, 2 middle, 3 high
extern int g_nPowerLineFrequency;         // 1 = 50 Hz, 2 = 60 Hz
extern int g_nAllowNetwork;               // [SettingInfo] AllowNetwork
extern int g_nCustomResolution;           // dots per inch, -1 = the model's default
extern std::u16string g_strShownVersion;  // the version text the settings dialog shows
