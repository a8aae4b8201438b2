// One entry of the file list, as the import thread hands it to the main window.
#pragma once

#include <string>

class CMyDuiListviewUI;

// Made on the import thread and posted with 1365; the receiver owns and deletes it.
struct stu_ListItem {
  int index = 0;   // the node's position in the list
  int loaded = 0;  // a thumbnail was requested
  std::u16string path;
  CMyDuiListviewUI* owner = nullptr;  // the list; only the UI thread touches it
};
