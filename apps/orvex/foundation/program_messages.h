// Private window, thread and timer ids of the main program, one registry for every area.
#pragma once

#include <win/types.h>

// Messages the main window handles. Unless a comment says otherwise they are posted with
// both parameters 0.
inline constexpr UINT kMsgScanMerged = 456;
inline constexpr UINT kMsgSelectCurrentPage = 1362;
inline constexpr UINT kMsgImportsAllowed = 1363;
inline constexpr UINT kMsgImportPagesReady = 1364;
// wParam: a heap stu_ListItem the receiver owns from then on.
inline constexpr UINT kMsgImportNode = 1365;
inline constexpr UINT kMsgImportNodesDone = 1366;
// wParam: the grabber's playback packet, handed back to the grabber.
inline constexpr UINT kMsgVideoFrame = 1379;
inline constexpr UINT WM_VIDEO_FINISH = 1380;
inline constexpr UINT kMsgPageListUpdated = 1382;
// Sent before a modal dialog or file chooser; 1386 posted after it.
inline constexpr UINT kMsgRemoveKeyboardHook = 1385;
inline constexpr UINT kMsgInstallKeyboardHook = 1386;
// wParam: the index of the removed page.
inline constexpr UINT kMsgPageDeleted = 1387;
// Sent; lParam: the option name (const char16_t*, zero-terminated), owned by the panel.
inline constexpr UINT kMsgColourModeChosen = 1391;
inline constexpr UINT kMsgDisplayOptionChosen = 1392;
inline constexpr UINT kMsgCloseBarcodeWindow = 1412;
inline constexpr UINT kMsgShowBarcodes = 1413;
inline constexpr UINT kMsgRequestUserInfo = 1415;
inline constexpr UINT kMsgLoggedOut = 1416;
inline constexpr UINT kMsgTaskWarning = 1417;
inline constexpr UINT kMsgLoginFinished = 1418;
inline constexpr UINT kMsgOpenLoginPage = 1419;
inline constexpr UINT kMsgNoNetwork = 1420;
inline constexpr UINT kMsgRunAccountScript = 1421;
inline constexpr UINT kMsgShowUserInfo = 1422;
inline constexpr UINT kMsgShowWebBack = 1423;
inline constexpr UINT kMsgHideWebBack = 1424;
inline constexpr UINT kMsgWebGoBack = 1427;
// wParam: non-zero for the task window.
inline constexpr UINT kMsgFlyTaskWindow = 1429;
// wParam: 0 no task, 1 tasks running, 2 all finished.
inline constexpr UINT kMsgTaskState = 1430;
inline constexpr WPARAM SHOW_TASK_COMPLETE = 2;
inline constexpr UINT kMsgFormulaTaskAdded = 1431;
inline constexpr UINT kMsgRefreshUserPanel = 1455;
inline constexpr UINT kMsgSetWebTitle = 1456;
inline constexpr UINT kMsgShowLoginPrompt = 1458;
inline constexpr UINT kMsgNetworkBack = 1460;
inline constexpr UINT kMsgShowLoginButton = 1461;
inline constexpr UINT kMsgOpenPersonalPage = 1462;

// Messages of other windows of the program.
inline constexpr UINT kMsgLiveVideoInternal = 1325;
// wParam: maximum, lParam: value.
inline constexpr UINT kMsgSetProgressBar = 1329;
inline constexpr UINT kMsgScanWindowInternal1 = 1334;
inline constexpr UINT kMsgScanWindowInternal2 = 1335;
inline constexpr UINT WM_UPDATE_PREVIEWLIST = 1341;
// Thread messages of the import thread.
inline constexpr UINT kThreadMsgAppendPages = 1347;
inline constexpr UINT kThreadMsgBuildTree = 1348;
inline constexpr UINT kThreadMsgCopyFiles = 1408;
// Sent by the OCR engine's callback to the task window.
inline constexpr UINT kMsgOcrPageCounts = 1354;
inline constexpr UINT kMsgOcrText = 1355;
inline constexpr UINT kMsgOcrStage = 1358;
// To a progress dialog: wParam total, lParam done.
inline constexpr UINT kMsgProgress = 1367;
inline constexpr UINT kMsgLiveVideo1368 = 1368;
inline constexpr UINT kMsgLiveVideo1369 = 1369;
inline constexpr UINT kMsgLiveVideo1432 = 1432;
inline constexpr UINT kMsgLiveVideo1433 = 1433;
inline constexpr UINT kMsgLiveVideo1434 = 1434;
// Host messages of the camera engine.
inline constexpr UINT kMsgEngineFirstFrame = 1370;
inline constexpr UINT kMsgEngineRecording = 1371;
inline constexpr UINT kMsgEngineAudio = 1404;
inline constexpr UINT WM_IMAGE_PROCESS = 1405;
inline constexpr UINT kMsgEngineDeviceEvent = 1406;
inline constexpr UINT kMsgEngineFileResult = 1407;
inline constexpr UINT kMsgEngineCaptureTrigger = 1409;
inline constexpr UINT kMsgEngineBarcodes = 1411;
inline constexpr UINT kMsgReopenDevice = 1410;
// Batch worker pool: one item done, all items done.
inline constexpr UINT kMsgBatchItemDone = 1383;
inline constexpr UINT kMsgBatchAllDone = 1384;
// wParam 1: the upload failed.
inline constexpr UINT kMsgReportUploaded = 1389;
inline constexpr UINT kMsgPreviewThumbnailReady = 1390;
// To the file list's window: finished thumbnails wait on the list's queue (the list takes it).
inline constexpr UINT kMsgFileListThumbnails = 1470;
inline constexpr UINT kMsgExposureChosen = 1393;
inline constexpr UINT kMsgClipPreviewUpdate = 1398;
inline constexpr UINT kMsgClipViewChanged = 1399;
inline constexpr UINT kMsgOpenProCutDetail = 1402;
// wParam: 1 "4to3", 2 "16to9", 0 none.
inline constexpr UINT kMsgAspectChosen = 1414;
inline constexpr UINT kMsgUpdateCheckResult = 1454;
inline constexpr UINT kMsgTrayIcon = 1465;
inline constexpr UINT kMsgScanWindowInternal5861 = 5861;
inline constexpr UINT kMsgCameraReopen9527 = 9527;

// Timers of the main window.
inline constexpr UINT_PTR kTimerDeferredLayout = 9526;
inline constexpr UINT_PTR kTimerScanMergeDone = 100;
inline constexpr UINT_PTR kTimerCloseProgress = 101;
inline constexpr UINT_PTR kTimerFlyStep = 105;

// Print dialog: the print thread's progress (wParam copy in the low and copies in the high 16
// bits, lParam page and pages likewise), and the timer that closes the dialog after printing.
inline constexpr UINT kMsgPrintProgress = 1435;
inline constexpr UINT_PTR kTimerPrintFinished = 1123;
// Export windows: one more file done (wParam the number done), and the timer that closes the
// PNG window after its worker.
inline constexpr UINT kMsgExportProgress = 1436;
inline constexpr UINT_PTR kTimerPngFinished = 1234;
// Export windows: their one-file writer thread ended (the window reads its result).
inline constexpr UINT kMsgExportFinished = 1437;
// Batch tools: one more page done (wParam the number done), the worker ended, and the timer
// that closes the tools that finish by timer.
inline constexpr UINT kMsgBatchToolProgress = 1438;
inline constexpr UINT kMsgBatchToolDone = 1439;
inline constexpr UINT_PTR kTimerBatchFinished = 1234;
