// Screenshots from an X display that other test programs share: whether another program's window lies
// over a top-level window, and turns between the programs that take screenshots. Kept apart from the
// fixture: Xlib's macros clash with Qt and gtest.
#pragma once

#include <set>

// True when no mapped top-level window stacked above `window` and not among `ours` overlaps it, or when
// there is no display to ask.
bool IsTopLevelUncovered(unsigned long window, const std::set<unsigned long>& ours);

// One program's turn at the screen: a lock on a file that every screenshot of these tests takes, so that
// two programs do not keep raising their windows over each other's.
class ScreenTurn {
 public:
  ScreenTurn();
  ~ScreenTurn();
  ScreenTurn(const ScreenTurn&) = delete;
  ScreenTurn& operator=(const ScreenTurn&) = delete;
  // Takes the turn when no other program holds it; true once held.
  bool TryTake();

 private:
  int m_file = -1;
  bool m_held = false;
};
