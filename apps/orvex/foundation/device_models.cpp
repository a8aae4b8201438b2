// Camera models: the largest picture, the scanned width, the resolution and the plugged-in cameras.
#include "device_models.h"

#include <algorithm>
#include <array>
#include <memory>

#include <tdl/tdl.h>
#include <tul/tul.h>

#include "program_globals.h"

namespace {

// Links the cameras found on the system to the device list and derives picture sizes and
// resolution from fixed tables. The two listing methods take fresh device paths from the camera
// library, match them by product and vendor id and copy out the entries found. Separately,
// SetMaxResolutionByModel stores the size limit for a model in globals, and GetScanDpi turns a
// pixel width into dots per inch.
struct SizeClass {
  int width;
  int height;
  std::vector<std::u16string_view> prefixes;  // the first four characters of model codes
  std::vector<std::u16string_view> codes;     // whole model codes
};

// The largest picture by model code, tested in class order. Only the models this program
// knows are listed: the virtual camera's two codes.
const std::array<SizeClass, 10>& size_classes() {
  static const std::array<SizeClass, 10> classes = {{
      {5696, 4272, {}, {}},
      {5440, 4080, {}, {}},
      {5248, 3936, {}, {}},
      {4896, 3672, {}, {}},
      {4608, 3456, {}, {}},
      {4160, 3120, {}, {}},
      {4032, 3024, {}, {}},
      {3672, 2754, {}, {}},
      {3264, 2448, {u"C000", u"WVCA"}, {}},
      {2592, 1944, {}, {}},
  }};
  return classes;
}

struct ScanWidth {
  std::u16string_view device_name;
  int millimetres;
};

// The width of the desk area each model covers; any other model covers 310 mm.
constexpr ScanWidth kScanWidths[] = {{u"OrvexVC", 310}, {u"OrvexVC-W", 310}};
constexpr int kDefaultScanWidth = 310;

// Changes only a to z, independent of the locale; other characters stay as they are.
std::u16string upper_ascii(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

}  // namespace

std::vector<std::u16string> system_device_paths() {
  std::vector<std::u16string> paths;
  const std::unique_ptr<CTDL, int (*)(CTDL*)> library(TDL_Create(), TDL_Delete);
  // Without a successful start only TDL_Delete runs, through the pointer; TDL_Cleanup is reserved
  // for a started library.
  if (library == nullptr || TDL_Startup(library.get(), nullptr) != 0) return paths;
  int count = 0;
  TDL_DEVICE* list = nullptr;
  if (TDL_GetDeviceList(library.get(), &count, &list) == 0 && list != nullptr) {
    for (int i = 0; i < count; ++i) {
      // The path is copied into a string because the list is freed below.
      paths.emplace_back(list[i].devicePath);
      // Each resolutions block is freed before the list, which holds the pointers to them.
      TUL_Free(list[i].resolutions);
    }
    TUL_Free(list);
  }
  TDL_Cleanup(library.get());
  return paths;
}

bool device_path_has_id(const std::u16string& path, const std::u16string& id) {
  return upper_ascii(path).find(upper_ascii(id)) != std::u16string::npos;
}

std::vector<const CPublicData::DEVICE_PARAM*> match_connected_devices(
    const std::vector<std::u16string>& devicePaths, const std::vector<CPublicData::DEVICE_PARAM>& list) {
  std::vector<const CPublicData::DEVICE_PARAM*> matches;
  for (const std::u16string& path : devicePaths) {
    const auto match = std::find_if(list.begin(), list.end(), [&](const CPublicData::DEVICE_PARAM& device) {
      return device_path_has_id(path, device.pid) && device_path_has_id(path, device.vid);
    });
    // The pointer refers into the caller's list and is valid only while that list is unchanged.
    // Two cameras of one model give the same entry twice.
    if (match != list.end()) matches.push_back(&*match);
  }
  return matches;
}

int CPublicData::SetMaxResolutionByModel(std::u16string model) {
  // A model of under four characters has no prefix and can match only as a whole code. "C000-1"
  // gives "C000" and so 3264 x 2448.
  const std::u16string_view prefix = std::u16string_view(model).substr(0, model.size() >= 4 ? 4 : 0);
  for (const SizeClass& size : size_classes()) {
    const bool is_prefix =
        !prefix.empty() && std::find(size.prefixes.begin(), size.prefixes.end(), prefix) != size.prefixes.end();
    if (is_prefix || std::find(size.codes.begin(), size.codes.end(), model) != size.codes.end()) {
      g_maxCaptureWidth = size.width;
      g_maxCaptureHeight = size.height;
      return 1;
    }
  }
  // An unknown model gets 3264 x 2448, so the globals are set on every path.
  g_maxCaptureWidth = 3264;
  g_maxCaptureHeight = 2448;
  return 1;
}

// A width of 0 millimetres means looking it up by g_deviceName; a negative one gives 0. The first
// argument is not used.
int CPublicData::GetScanDpi(int, int width, int scanWidthMm) {
  if (scanWidthMm == 0) {
    scanWidthMm = kDefaultScanWidth;
    for (const ScanWidth& entry : kScanWidths) {
      if (entry.device_name == g_deviceName) scanWidthMm = entry.millimetres;
    }
  }
  if (scanWidthMm <= 0) return 0;
  const float inches = static_cast<float>(scanWidthMm) / 25.4f;
  const int dpi = static_cast<int>(static_cast<float>(width) / inches);
  // Rounds down to a multiple of 5: 3264 pixels over 310 mm are 267 dpi, which becomes 265.
  return dpi - dpi % 5;
}

std::vector<std::u16string> CPublicData::ListConnectedDeviceNames(const std::vector<DEVICE_PARAM>* list) {
  std::vector<std::u16string> names;
  if (list == nullptr) return names;
  for (const DEVICE_PARAM* device : match_connected_devices(system_device_paths(), *list)) {
    names.emplace_back(device->name);
  }
  return names;
}

std::vector<CPublicData::DEVICE_PARAM> CPublicData::ListConnectedDevices(const std::vector<DEVICE_PARAM>* list) {
  std::vector<DEVICE_PARAM> devices;
  if (list == nullptr) return devices;
  for (const DEVICE_PARAM* device : match_connected_devices(system_device_paths(), *list)) devices.push_back(*device);
  return devices;
}

// Whole-number division forgives a few pixels: 1027 x 770 passes, as both sides give 256.
bool CPublicData::IsAspect4To3(int width, int height) { return width / 4 == height / 3; }
