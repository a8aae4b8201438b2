// The info folder check and the device file copies of the start-up.
#include "startup_steps.h"

#include "app_paths.h"
#include "logger.h"
#include "program_globals.h"
#include "public_data.h"
#include "replacing_write.h"
#include "text_lookup.h"

#include <win/text.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Why the folder cannot be made, in the system's words.
QString FolderFailure(const std::u16string& folder) {
  std::error_code error;
  fs::create_directories(win::utf16_to_utf8(folder), error);
  // PrepareInfoFolder calls this after GetInfoPath gave no folder. If making it succeeds now,
  // there is no system error to quote, so permission denied is reported.
  if (!error) error = std::make_error_code(std::errc::permission_denied);
  return QString::fromStdString(error.message());
}

}  // namespace

std::optional<StartupStop> PrepareInfoFolder(std::u16string& infoFolder) {
  GetKnownFolders();
  // Fills the caller's variable; it is left empty when the start-up is stopped.
  infoFolder = CPublicData::GetInfoPath();
  if (!infoFolder.empty()) return std::nullopt;
  const std::u16string wanted =
      (roamingAppDataFolder.empty() ? std::u16string(u"~/.local/share") : roamingAppDataFolder) + u"/OrvexInfo/";
  return StartupStop{-1, TranslateText(QStringLiteral("无法创建用户数据文件夹：")) + QString::fromStdU16String(wanted) +
                             u'\n' + FolderFailure(wanted)};
}

std::optional<StartupStop> CopyDeviceFiles(const std::u16string& programFolder, const std::u16string& infoFolder) {
  // The first failure returns at once: if DeviceSetting.xec cannot be copied, DeviceUILimit.xec is
  // not tried.
  for (const char16_t* name : {u"DeviceSetting.xec", u"DeviceUILimit.xec"}) {
    const fs::path source = win::utf16_to_utf8(programFolder + u"skin/" + name);
    const fs::path target = win::utf16_to_utf8(infoFolder + name);
    std::error_code error;
    const bool copied = WriteReplacing(target, [&](const fs::path& temporary) {
      // The error is captured by reference, so the reason for a failed copy is still there for the
      // log and the message after the lambda has ended.
      return fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error);
    });
    if (copied) continue;
    // The error stays clear when the copy itself worked but WriteReplacing still failed; EIO then
    // supplies a reason.
    const int code = error ? error.value() : EIO;
    g_logger.LogError("%s ---line %d Copy File Error! error code is %d", "Demo", __LINE__, code);
    return StartupStop{-1, TranslateText(QStringLiteral("设备配置文件复制失败：")) +
                               QString::fromStdString(source.string()) + u'\n' +
                               QString::fromStdString(std::error_code(code, std::generic_category()).message())};
  }
  return std::nullopt;
}

std::u16string ModelCodeOfDeviceId(const std::u16string& deviceId) {
  // ABCDEFG has seven characters and gives BCDEF; ABCDEF has six and gives an empty code.
  return deviceId.size() > 6 ? deviceId.substr(1, 5) : std::u16string();
}

bool SelectCurrentDevice(const std::u16string& modelCode) {
  for (const CPublicData::DEVICE_PARAM& device : g_vecDeviceParam) {
    if (modelCode != device.ShowName) continue;
    // modelCode may refer to g_deviceName itself, as in RunWithSettings, so it must not be read
    // after this assignment.
    g_deviceName = device.name;
    g_devicePid = device.pid;
    g_logger.LogInfo("[%s--%d]Current Device Setting Info Query By ShowName: DevName = %s, DevPid = %s", __func__,
                     __LINE__, CPublicData::WideToAnsi(g_deviceName).c_str(),
                     CPublicData::WideToAnsi(g_devicePid).c_str());
    return true;
  }
  return false;
}
