// The video opener.
#include "video_window_opener.h"

#include "video_window.h"

#include "foundation/message_box.h"
#include "foundation/program_globals.h"
#include "foundation/text_lookup.h"
#include "foundation/video_window_owner.h"

namespace {
// Checks for a camera, stops the main window's playback and then runs the live-video window
// modally.
constexpr DWORD kOverlappedWindow = 0x10CF0000;
constexpr DWORD kWindowEdge = 0x100;
}  // namespace

void OpenVideoWindow(IVideoWindowOwner& owner, IVideoCameraCommands& camera) {
  if (CPublicData::ListConnectedDeviceNames(&g_vecDeviceParam).empty()) {
    DuiMessageBox(owner.GetOwnerWindow(), TranslateText(QStringLiteral("设备已断开连接！")), QString(), 0, 0, 0);
    return;
  }
  if (owner.IsVideoPlaying()) owner.StopVideoPlayback();
  // A local object, so it must stay in scope until ShowModal returns; owner and camera have to
  // outlive the call.
  CVideoDisplayWindow window(owner, camera);
  // A failed creation returns without a message, and the playback stays stopped.
  if (!window.Create(owner.GetOwnerWindow(), QStringLiteral("VideoTabFrame"), kOverlappedWindow, kWindowEdge)) return;
  window.CenterWindow();
  window.ShowModal();
}
