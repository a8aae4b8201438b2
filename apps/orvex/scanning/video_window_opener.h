// The main window's video opener: the camera check, then the live-video window run modally.
#pragma once

#include "video_window_camera.h"

class IVideoWindowOwner;

// Says "设备已断开连接！" and returns when no supported camera is plugged in; stops the main window's
// video player first; returns when the live-video window has closed.
void OpenVideoWindow(IVideoWindowOwner& owner, IVideoCameraCommands& camera = DefaultVideoCameraCommands());
