// The openers of the batch tools: each creates its dialog with the main window as parent, shows
// it modally and deletes it. The main window acts on the outcome (done message and reload on
// result 1, a reload also when pagesChanged).
#pragma once

#include <win/types.h>

class IBatchToolOwner;

// Style of the batch dialogs and of the wait dialogs they open (the extended style is the
// window edge).
inline constexpr DWORD kBatchDialogStyle = 0x80000000 | 0x10000000 | 0x00C00000 | 0x00080000;
inline constexpr DWORD kBatchDialogExStyle = 0x00000100;

struct BatchToolOutcome {
  int result = 2;             // 1 done, 2 closed, stopped or some page failed
  bool pagesChanged = false;  // a run rewrote or removed pages, also when it was stopped
  bool toTrash = true;        // the single-page delete's choice
};

BatchToolOutcome OpenBatchDeleteWindow(IBatchToolOwner& owner);
// The confirmation of deleting page index: result 1 with the choice; nothing is deleted here.
BatchToolOutcome OpenSinglePageDeleteWindow(IBatchToolOwner& owner, int index);
BatchToolOutcome OpenBmpWindow(IBatchToolOwner& owner);
BatchToolOutcome OpenFlipWindow(IBatchToolOwner& owner);
BatchToolOutcome OpenHandwrittenEraseWindow(IBatchToolOwner& owner);
BatchToolOutcome OpenFillHoleWindow(IBatchToolOwner& owner);
BatchToolOutcome OpenHueContrastWindow(IBatchToolOwner& owner);
BatchToolOutcome OpenColourModeWindow(IBatchToolOwner& owner);
BatchToolOutcome OpenStandardWindow(IBatchToolOwner& owner);
BatchToolOutcome OpenProCutWindow(IBatchToolOwner& owner);
// Result 1: g_renameCopyCount (rename_names.h) holds the number of copies made.
BatchToolOutcome OpenRenameWindow(IBatchToolOwner& owner);
BatchToolOutcome OpenWatermarkWindow(IBatchToolOwner& owner);
BatchToolOutcome OpenEdgeClippingWindow(IBatchToolOwner& owner);
