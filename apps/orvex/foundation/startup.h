// The main program's start-up, run once on the UI thread after the QApplication exists: one
// copy only, folders, log, crash hook, settings, device files, device identity, language,
// fonts, the splash, then the main window; returns the process exit code (0, -1 or 4).
#pragma once

#include "main_window_start.h"

#include <QString>

#include <cstdint>

// The device's region: 1 for a device sold abroad (from its device ID).
extern int g_bOverseasDevice;
// Program-wide switches the start-up reads from the settings.
extern std::uint8_t g_nPurchaseChannel;  // [SettingInfo] PurchaseChannel
extern int g_nUpdateTrainning;           // [SettingInfo] UpdateTrainning
extern int g_nShowProCutDetail;          // [SettingInfo] ShowProCutDetail
extern int g_nShowEdgeClippingDetail;    // [SettingInfo] ShowEdgeClippingDetail

int WinMain(const MainWindowFactory& makeMainWindow, const PurchaseSurvey& runSurvey = {});

// Lets go of the one-copy lock, so that a copy started from now on runs; UI thread only.
void ReleaseSingleInstance();

// Shows and raises the top-level window with this title, if there is one; UI thread only.
void BringWindowToFront(const QString& title);
