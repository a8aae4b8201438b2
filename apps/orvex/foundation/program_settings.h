// Settings of this installation that the program only reads: service addresses, client
// identifiers and keys, from "program.ini" in the program folder (ORVEX_PROGRAM_INI names
// another file). Nothing of it is compiled in.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace program_settings {

// Section and key names of program.ini.
inline constexpr std::string_view kServices = "Services";
inline constexpr std::string_view kScannerService = "ScannerService";
inline constexpr std::string_view kWebLinkService = "WebLinkService";
inline constexpr std::string_view kAccountService = "AccountService";
inline constexpr std::string_view kLoginService = "LoginService";
inline constexpr std::string_view kPhotoBase = "PhotoBase";
inline constexpr std::string_view kProbeAddress = "ProbeAddress";
// The account web pages (log-in, registration, personal page); ends in "/".
inline constexpr std::string_view kWebPages = "WebPages";
inline constexpr std::string_view kSupportPage = "SupportPage";
inline constexpr std::string_view kPrivacyPage = "PrivacyPage";
inline constexpr std::string_view kHelpPage = "HelpPage";
inline constexpr std::string_view kStorageEndpoint = "StorageEndpoint";
inline constexpr std::string_view kIdentity = "Identity";
inline constexpr std::string_view kAppKey = "AppKey";
inline constexpr std::string_view kStorageClientId = "StorageClientId";
inline constexpr std::string_view kErrvaneStorageClientId = "ErrvaneStorageClientId";
inline constexpr std::string_view kErrvaneAppBundle = "ErrvaneAppBundle";
inline constexpr std::string_view kSupport = "Support";
inline constexpr std::string_view kEMailDomestic = "EMailDomestic";
inline constexpr std::string_view kEMailOverseas = "EMailOverseas";
inline constexpr std::string_view kKeys = "Keys";
inline constexpr std::string_view kAccountDataKey = "AccountDataKey";
inline constexpr std::string_view kDeviceFileKey = "DeviceFileKey";
inline constexpr std::string_view kTls = "Tls";
inline constexpr std::string_view kCaFile = "CaFile";

// ORVEX_PROGRAM_INI when set, else program.ini in the program folder.
std::filesystem::path file();
// The UTF-8 value, empty when the file or the key is missing.
std::string text(std::string_view section, std::string_view key);
std::u16string wide_text(std::string_view section, std::string_view key);

}  // namespace program_settings
