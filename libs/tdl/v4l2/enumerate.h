// Finding the V4L2 capture nodes and naming them the way the host's device keys expect.
#pragma once

#include "v4l2/io.h"

#include <string>
#include <vector>

namespace tdl::v4l2 {

struct CaptureNode {
  std::string node;            // "/dev/video0"
  std::string friendlyName;    // UTF-8, the driver's card name
  std::string devicePath;      // synthesised, see device_path_of
  std::string usb_device;      // sysfs folder of the USB device; empty for devices not on USB
  int control_interface = -1;  // USB interface the driver is bound to (the video control interface)
  std::string button_node;     // the input device uvcvideo makes for the camera's still button, if any
};

// The USB identity of a node as read from sysfs.
struct UsbIdentity {
  std::string vendor_id;  // hexadecimal text as sysfs gives it ("046d")
  std::string product_id;
  std::string instance;  // the device's serial number, or bus number and port path when it has none
  int interface_number = 0;
};

// Device paths keep the shape the host's device files were written against:
// "\\?\USB#VID_046D&PID_0825&MI_00#<instance>#{65E8773D-8F56-11D0-A3B9-00A0C9223196}\GLOBAL", all upper case,
// so a key such as "VID_046D&PID_0825" or "0825" finds the camera.
std::string device_path_of(const UsbIdentity& usb);
std::string device_path_of_non_usb(const std::string& node_name);

// Video capture nodes with streaming, in node number order; metadata and output nodes are left out.
std::vector<CaptureNode> enumerate_capture_nodes(DeviceIo& io);

}  // namespace tdl::v4l2
