// SIGTERM and SIGINT (a log-out, a shut-down, Ctrl+C in a terminal) ask the program to end as its
// close path ends it, from whatever window is open. The handler only writes the signal's number into
// a pipe; the UI thread reads it in whichever loop runs, modal loops included.
#pragma once

#include <chrono>
#include <functional>

// Installs the handlers (once; false when they could not be installed). The first signal runs
// onRequest on the UI thread; should the program still run `grace` later, it ends there and then
// (the working folders removed first), and a second signal ends it at once.
bool InstallEndSignals(std::function<void(int signal)> onRequest, std::chrono::milliseconds grace);
// The signal that asked the program to end; 0 while none has.
int EndSignal();
