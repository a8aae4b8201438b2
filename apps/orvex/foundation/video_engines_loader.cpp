#include "foundation/video_engines.h"

#include <dlfcn.h>
#include <win/folders.h>

#include <filesystem>

#include "foundation/logger.h"
#include "foundation/main_window_start.h"
#include "foundation/message_box.h"
#include "foundation/module_entry.h"
#include "foundation/text_lookup.h"

namespace {

// Beside the program's own libraries, where the build and the installation put the module: by its
// full path, since under the sanitizers dlopen is called from their runtime, which has no run path.
std::string ModulePath(const char* module) {
  Dl_info library{};
  if (::dladdr(reinterpret_cast<const void*>(&win::program_folder), &library) == 0 || !library.dli_fname) return module;
  return (std::filesystem::path(library.dli_fname).parent_path() / module).string();
}

}  // namespace

VideoEnginesLoad LoadVideoEngines(const char* module) {
  const ModuleEntry found = OpenModuleEntry(ModulePath(module), kVideoEnginesEntry);
  if (!found.entry) return {nullptr, found.error};
  using Entry = const VideoEngines* (*)();
  return {reinterpret_cast<Entry>(found.entry)(), {}};
}

const VideoEngines* VideoEnginesLoaded() {
  static const VideoEnginesLoad load = [] {
    VideoEnginesLoad result = LoadVideoEngines(kVideoEnginesModule);
    if (!result.engines)
      g_logger.LogError("[%s--%d]the video engines cannot be loaded: %s", __func__, __LINE__, result.error.c_str());
    return result;
  }();
  return load.engines;
}

const VideoEngines* VideoEnginesForUser() {
  const VideoEngines* engines = VideoEnginesLoaded();
  if (!engines)
    DuiMessageBox(g_hMainWnd, TranslateText(QStringLiteral("视频组件加载失败，无法使用摄像头、录像和视频播放。")),
                  QString(), 0, 0, 0);
  return engines;
}
