// The program-wide live-video sizes.
#include "video_sizes.h"

int CaptureWidth = 1920;
int CaptureHeight = 1080;
int RecordWidth = 1920;
int RecordHeight = 1080;
