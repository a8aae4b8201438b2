// Generated pages, a stand-in for the main window's page list and a window that reports how it
// closed, shared by the batch tool tests.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dui/messages.h>
#include <dui/types.h>

#include "batch/batch_tool_owner.h"

namespace batch_test {

enum class PageKind {
  kColour,     // a text page in colour with a red stamp
  kGrey,       // a one-channel text page
  kExifFirst,  // colour, its first segment Exif, so it stores no JFIF resolution
  kNotJpeg,    // a PNG under a ".jpg" name
  kTruncated,  // a colour JPEG cut off in its scan data
};

// A page picture of width x height at dpi (JFIF) and quality.
void MakePage(const std::filesystem::path& path, PageKind kind, int width = 400, int height = 300, int dpi = 300,
              int quality = 90);

// A 200 x 100 watermark picture, blue inside a white frame that is keyed away when burned in.
std::filesystem::path MakeFramedPicture(const std::filesystem::path& path);

std::string Shell(const std::string& command);
std::string Quoted(const std::filesystem::path& path);
std::string Md5(const std::filesystem::path& path);
// True when djpeg decodes the file without a warning.
bool DecodesCleanly(const std::filesystem::path& path);
// Files in folder whose names are not in names (temporaries left behind).
std::vector<std::string> StrayFiles(const std::filesystem::path& folder, const std::set<std::string>& names);

// The page list of g_vecImageUnits with a tick set; deletions are recorded and done on the list.
class StandInPageList : public IBatchToolOwner {
 public:
  HWND GetOwnerWindow() override { return window; }
  int GetCheckedFiles(std::vector<std::u16string>& files, bool includeAll) const override;
  int GetCheckedPathIndexes(std::vector<IMG_INDEX_PATH>& items, bool includeAll) const override;
  bool DeletePage(int index, bool toTrash) override;

  std::vector<std::pair<int, bool>> Deleted() const;

  HWND window = nullptr;
  std::set<int> ticked;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::pair<int, bool>> m_deleted;
};

// Fills g_vecImageUnits with one record per file (quality given) and ticks all of them.
void FillPageList(StandInPageList& list, const std::vector<std::filesystem::path>& files, int quality = 0);

// A batch window that tells the tests when it has initialised and with what code it closed.
template <class Window>
class ObservedWindow : public Window {
 public:
  using Window::Window;
  void Notify(dui::TNotifyUI& msg) override {
    Window::Notify(msg);
    if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) initialised = true;
  }
  int closed = -1;
  bool initialised = false;

 protected:
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    const LRESULT result = Window::HandleDialogMessage(uMsg, wParam, lParam, bHandled);
    // A close the window let through: the code it closes with.
    if (uMsg == dui::WM_CLOSE && !bHandled && wParam != 0) closed = static_cast<int>(wParam);
    return result;
  }
};

}  // namespace batch_test
