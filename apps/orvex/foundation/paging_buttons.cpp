// The paging buttons' enabled states.
#include "paging_buttons.h"

#include <dui/paint_manager.h>

// Works out which paging buttons lead to another page and applies that to the window's controls; a
// list of one page, or a current page out of range, turns all four off.
PagingButtons PagingButtonsAt(int current, int count, bool wraps) {
  if (count <= 1 || current < 0 || current >= count) return {};
  const bool notFirst = current > 0;
  const bool notLast = current < count - 1;
  // Wrapping affects only the middle two: page 0 of 3 with wraps gives off, on, on, on.
  return {notFirst, wraps || notFirst, wraps || notLast, notLast};
}

void EnablePagingButtons(dui::CPaintManagerUI& pm, const QString& prefix, int current, int count, bool wraps,
                         bool enabled) {
  const PagingButtons at = PagingButtonsAt(current, count, wraps);
  const struct {
    const char* suffix;
    bool on;
  } buttons[] = {{"First", at.first}, {"Preview", at.previous}, {"Nextview", at.next}, {"Last", at.last}};
  for (const auto& button : buttons) {
    // A window may lack some of the buttons; those are skipped.
    if (dui::CControlUI* control = pm.FindControl(prefix + QLatin1String(button.suffix)))
      control->SetEnabled(enabled && button.on);
  }
}
