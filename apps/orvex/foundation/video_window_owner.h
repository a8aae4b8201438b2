// What the live-video window and its opener need of the main window, which lives in an area above
// the scanning windows: its handle, its video player and its page list's import thread.
#pragma once

#include <win/types.h>

#include <string>
#include <vector>

class IVideoWindowOwner {
 public:
  virtual ~IVideoWindowOwner() = default;
  // The main window: parent of the live-video window and of its message boxes.
  virtual HWND GetOwnerWindow() = 0;
  virtual bool IsVideoPlaying() = 0;
  virtual void StopVideoPlayback() = 0;
  // Hands finished recordings and snapshots to the import thread, which copies them into the page
  // list and posts 1364 to the main window when it is done.
  virtual void ImportToPageList(std::vector<std::u16string> files) = 0;
};
