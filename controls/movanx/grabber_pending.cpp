// The frame queue of GetLatestFrame has no producer: no code of the library adds to it, so the
// newest frame is always none.
#include "grabber.h"

GRABBER_FRAME_PACKET* CTavoCammerGrabber::GetLatestFrame() { return nullptr; }
