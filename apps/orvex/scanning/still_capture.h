// The rules of a still capture: the engine's colour mode and the JPEG quality.
#pragma once

// CurrentColorMode to the engine's colour mode; seal is blue (9) on overseas devices.
int EngineColorMode(int currentColorMode, bool overseasDevice);
// The picture storage quality setting (3 high, 2 middle, 1 low) to the JPEG quality.
int CaptureQuality(int storageQuality);
