// Removing one page from the working document together with its working files.
#pragma once

#include <win/types.h>

// Removes page index: its displayed file goes to the Trash when recycle is set (a file the
// Trash refuses stays and is logged), its source and base copies are deleted, the record
// leaves g_vecImageUnits and 1387 (wParam index) is posted to main_window. The import copy
// and the preview file are never touched: a video's preview is the program's own icon.
// Runs on the batch delete worker; false when there is no page index.
bool DeletePage(int index, bool recycle, HWND main_window);
