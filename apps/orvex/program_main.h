// The main program's whole run, shared by its main and the start-up walk of the tests.
#pragma once

// Makes the Qt application, then runs the program until its main window has closed; the
// process exit code.
int RunProgram(int argc, char** argv);
