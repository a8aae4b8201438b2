// The camera presence test and the firmware commands the live-video window and its preview control
// use: autofocus on "YHW" cameras, the version read at the first frame.
#pragma once

#include <string>

class IVideoCameraCommands {
 public:
  virtual ~IVideoCameraCommands() = default;
  // 1 when the configured camera is attached.
  virtual int IsDeviceConnected() = 0;
  // 0 and the version text, or the command's failure code with version unchanged.
  virtual int ReadFwVersion(std::string& version) = 0;
  // 0 with the three values, else a failure code with them unchanged.
  virtual int GetDeviceFocusInfo(int* type, int* position, int* state) = 0;
  virtual int SetDeviceFocusMode(int type, int position) = 0;
};

// The program's camera presence test and firmware commands.
IVideoCameraCommands& DefaultVideoCameraCommands();
