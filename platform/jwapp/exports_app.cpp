// Start-up and release of the library.
#include <jwapp/jwapp.h>

#include "day_log.h"
#include "guarded.h"
#include "large_pictures.h"
#include "page_turn.h"

#include <opencv2/core/utility.hpp>

#include <string>

extern "C" int JW_AppInitialize(const char* log_folder, const char* model_folder) {
  return jwapp::run_guarded("JW_AppInitialize", [&] {
    // The algorithms need no model files; the folder is only recorded.
    jwapp::set_log_folder(log_folder ? log_folder : "");
    jwapp::log_line(std::string("JW_AppInitialize, model folder: ") + (model_folder ? model_folder : "") + ", OpenCV " +
                    CV_VERSION);
    return int(JW_OK);
  });
}

extern "C" int JW_AppRelease(void) {
  return jwapp::run_guarded("JW_AppRelease", [] {
    jwapp::reset_page_turn();
    jwapp::release_large_pictures();
    jwapp::log_line("JW_AppRelease");
    jwapp::set_log_folder("");
    return int(JW_OK);
  });
}

// The laser-line guide of other camera models is not used; nothing is held for it.
extern "C" int tvcv_release_laser_config(void) { return JW_OK; }
