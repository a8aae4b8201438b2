// What the main window opens of the OCR area: the task window, created once and hidden, and the
// modal options window.
#pragma once

#include <vector>

#include <win/types.h>

#include "ocr/main_task.h"
#include "ocr/ocr_prompt_window.h"

class CMainTaskWindow;

// Creates the program's task window ("MainTaskDialog.xml", title "后台任务") owned by the main
// window, centred and hidden; its handle, or null when it could not be created. A second call
// gives the existing window's handle.
HWND CreateMainTaskWindow(HWND mainWindow);
// The task window, null before CreateMainTaskWindow or after DestroyMainTaskWindow.
CMainTaskWindow* MainTaskWindow();
// Asks for the output file and queues a copy of the task (MainTaskTemplate); false when there is
// no task window or no file was chosen.
bool AddOcrTask(const MainTask_INFO& task);
// Stops the worker and destroys the window; called when the main window goes.
void DestroyMainTaskWindow();

// Shows the options window ("OcrPrompt.xml", caption "提示") modally over the owner with the
// types the command allows; after OK the host's start_ocr runs while the window is destroyed.
// 1 for OK, 2 for close.
int ShowOcrPromptWindow(HWND owner, int bQuick, std::vector<OCR_Export_Type> types, OcrPromptHost host);
