// Loading IPP's colour and resize libraries at run time and calling them through their C interface.
#include "ipp_library.h"

#include <dlfcn.h>

#include <array>
#include <system_error>

namespace til {

namespace {

// Tries the folders in order and returns the first module that really loads; a file that is
// present but fails to load does not end the search. Null means that no folder had a usable one.
void* open_from(const char* file_name, std::span<const std::filesystem::path> folders) {
  for (const auto& folder : folders) {
    const auto path = folder / file_name;
    std::error_code error;
    // The error_code overload reports an unreadable path as false instead of throwing, so the
    // search moves on.
    if (!std::filesystem::is_regular_file(path, error)) continue;
    // RTLD_NOW makes unresolved functions fail here, where the next folder can still be tried,
    // rather than at a later call.
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
  }
  return nullptr;
}

// The cast takes its type from the entry field and nothing checks it against the library, so each
// field's declared signature must match the C function exactly.
template <class Function>
bool look_up(void* module, const char* name, Function& entry) {
  entry = reinterpret_cast<Function>(dlsym(module, name));
  return entry != nullptr;
}

// Colour conversions come from ippcc; Otsu, channel copy and resizing come from ippi. The chain
// stops at the first missing name and leaves later entries unset, so a false result makes the
// whole table unusable.
bool look_up_all(IppLibrary& l) {
  void* cc = l.ippcc_module;
  void* i = l.ippi_module;
  return look_up(i, "ippiComputeThreshold_Otsu_8u_C1R", l.otsu_threshold) &&
         look_up(cc, "ippiRGBToYCbCr420_8u_C3P2R", l.rgb_to_ycbcr420) &&
         look_up(cc, "ippiBGRToYCbCr420_8u_C3P2R", l.bgr_to_ycbcr420) &&
         look_up(cc, "ippiYCbCr422ToRGB_8u_C2C3R", l.ycbcr422_to_rgb) &&
         look_up(cc, "ippiYCbCr422ToBGR_8u_C2C3R", l.ycbcr422_to_bgr) &&
         look_up(cc, "ippiGrayToRGB_8u_C1C3R", l.gray_to_rgb) && look_up(cc, "ippiRGBToGray_8u_C3C1R", l.rgb_to_gray) &&
         look_up(i, "ippiCopy_8u_AC4C3R", l.copy_ac4_c3) && look_up(i, "ippiResizeGetSize_8u", l.resize_get_size) &&
         look_up(i, "ippiResizeGetBufferSize_8u", l.resize_get_buffer_size) &&
         look_up(i, "ippiResizeAntialiasingLinearInit", l.resize_antialiasing_init) &&
         look_up(i, "ippiResizeAntialiasing_8u_C1R", l.resize_antialiasing_c1) &&
         look_up(i, "ippiResizeAntialiasing_8u_C3R", l.resize_antialiasing_c3) &&
         look_up(i, "ippiResizeAntialiasing_8u_C4R", l.resize_antialiasing_c4) &&
         look_up(i, "ippiResizeLinearInit_8u", l.resize_linear_init) &&
         look_up(i, "ippiResizeLinear_8u_C1R", l.resize_linear_c1) &&
         look_up(i, "ippiResizeLinear_8u_C3R", l.resize_linear_c3) &&
         look_up(i, "ippiResizeLinear_8u_C4R", l.resize_linear_c4);
}

}  // namespace

std::span<const std::filesystem::path> system_library_folders() {
  // Static storage keeps the returned span valid after the call.
  static const std::array<std::filesystem::path, 5> folders = {"/usr/local/lib", "/usr/lib/x86_64-linux-gnu",
                                                               "/lib/x86_64-linux-gnu", "/usr/lib", "/lib"};
  return folders;
}

// Overwrites the module handles without closing earlier ones, so a loaded library must go through
// unload_ipp first, as start_up does.
til_error load_ipp(IppLibrary& library, std::span<const std::filesystem::path> folders) {
  library.ippcc_module = open_from("libippcc.so", folders);
  library.ippi_module = open_from("libippi.so", folders);
  if (library.ippcc_module == nullptr || library.ippi_module == nullptr) return TIL_ERROR_LOAD_IPP;
  if (!look_up_all(library)) {
    unload_ipp(library);
    return TIL_ERROR_IPP_FUNCTION_ADDRESS;
  }
  return TIL_ERROR_NONE;
}

void unload_ipp(IppLibrary& library) {
  for (void* module : {library.ippcc_module, library.ippi_module})
    if (module != nullptr) dlclose(module);
  // The function pointers lead into the closed modules, so they are reset together with the
  // handles.
  library = IppLibrary{};
}

}  // namespace til
