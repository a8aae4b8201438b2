// Finding the V4L2 capture nodes and naming them the way the host's device keys expect.
#pragma once

#include "v4l2/io.h"

#include <string>
#include <vector>

namespace tdl::v4l2 {

struct CaptureNode {
  std::string node;           // "/dev/video0"
  std::string friendlyName;   // UTF-8, the driver's card name
  std::string devicePath;     // synthesised, see devicePathOf
  std::string usbDevice;      // sysfs folder of the USB device; empty for devices not on USB
  int controlInterface = -1;  // USB interface the driver is bound to (the video control interface)
  std::string buttonNode;     // the input device uvcvideo makes for the camera's still button, if any
};

// The USB identity of a node as read from sysfs.
struct UsbIdentity {
  std::string vendorId;  // hexadecimal text as sysfs gives it ("046d")
  std::string productId;
  std::string instance;  // the device's serial number, or bus number and port path when it has none
  int interfaceNumber = 0;
};

// Device paths keep the shape the host's device files were written against:
// "\\?\USB#VID_046D&PID_0825&MI_00#<instance>#{65E8773D-8F56-11D0-A3B9-00A0C9223196}\GLOBAL", all upper case,
// so a key such as "VID_046D&PID_0825" or "0825" finds the camera.
std::string devicePathOf(const UsbIdentity& usb);
std::string devicePathOfNonUsb(const std::string& nodeName);

// Video capture nodes with streaming, in node number order; metadata and output nodes are left out.
std::vector<CaptureNode> enumerateCaptureNodes(DeviceIo& io);

}  // namespace tdl::v4l2
