// The virtual camera and a started device handle for the device tests.
#pragma once

#include <tdl/tdl.h>
#include <tul/tul.h>

#include <test_support/virtual_camera_folder.h>

namespace tdl::testing {

using test_support::VirtualCameraFolder;

// A started handle that is cleaned up and deleted with the test.
struct StartedHandle {
  StartedHandle() : handle(TDL_Create()) { TDL_Startup(handle, nullptr); }
  ~StartedHandle() {
    TDL_Cleanup(handle);
    TDL_Delete(handle);
  }
  CTDL* handle;
};

inline void free_device_list(TDL_DEVICE* list, int count) {
  for (int i = 0; i < count; ++i) TUL_Free(list[i].resolutions);
  TUL_Free(list);
}

// The virtual camera's path key: its USB ids as the device files name them.
inline constexpr const char16_t* virtual_key = u"VID_2E1A&PID_5C01";

}  // namespace tdl::testing
