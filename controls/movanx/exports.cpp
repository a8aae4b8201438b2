// The exported factory of the video grabber: both forms give the one object of the library.
#include "grabber.h"

CTavoCammerGrabberImp* CTavoCammerGrabberImp::CreateSelfInstance(HWND host, RECT display) {
  CTavoCammerGrabber& grabber = CTavoCammerGrabber::instance();
  grabber.SetHostWindow(host);
  grabber.SetDisplayRect(display);
  return &grabber;
}

CTavoCammerGrabberImp* CTavoCammerGrabberImp::CreateSelfInstance() { return &CTavoCammerGrabber::instance(); }
