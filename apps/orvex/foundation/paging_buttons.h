// The four paging buttons of a page preview (<prefix>First, Preview, Nextview and Last): each is
// enabled only where it has a page to go to, so that none of them is a click that does nothing.
#pragma once

#include <QString>

namespace dui {
class CPaintManagerUI;
}

struct PagingButtons {
  bool first = false;
  bool previous = false;
  bool next = false;
  bool last = false;
};

// At page current of count; wraps: previous on the first page goes to the last and next on the
// last to the first.
PagingButtons PagingButtonsAt(int current, int count, bool wraps);

// Enables the buttons of the window that have a page to go to at current; all off when enabled
// is false (a run in progress).
void EnablePagingButtons(dui::CPaintManagerUI& pm, const QString& prefix, int current, int count, bool wraps,
                         bool enabled = true);
