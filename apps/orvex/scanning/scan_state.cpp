// The one instance of each value of the shared scan state.
#include "scanning/scan_state.h"

ScanOptions SCAN_OPTIONS;
int ScanMode = 0;
int CurrentColorMode = 1;
int CurrentScanStyle = 2;
int SynthesisSide = 0;
int StoragePathChecked = 0;
int RecordWidth = 1920;
int RecordHeight = 1080;
