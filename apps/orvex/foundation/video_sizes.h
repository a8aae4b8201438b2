#pragma once
// The camera sizes of live video: the capture size the live-video window opens the camera at, and the
// recording size that window shares with the scan window and its camera host control.

// Both start at 1920 x 1080; every user runs on the UI thread.
extern int CaptureWidth;
extern int CaptureHeight;
extern int RecordWidth;
extern int RecordHeight;
