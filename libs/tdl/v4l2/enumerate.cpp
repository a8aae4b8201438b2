// Finding the V4L2 capture nodes and naming them the way the host's device keys expect.
#include "v4l2/enumerate.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace tdl::v4l2 {
namespace {

// Lists the video nodes in sysfs, sorts them by number and builds a CaptureNode for each that can
// capture and stream. is_capture_node() opens the node to ask the driver and also supplies the
// card name; a node that cannot be opened is left out. Files in sysfs then decide between a USB
// device path, with descriptor folder and button node, and a path made from the node name alone.
const std::string kClassFolder = "/sys/class/video4linux";
constexpr size_t kInstanceLimit = 40;  // keeps the whole path inside the 127 characters a device entry holds

std::string upper(std::string text) {
  // std::toupper is undefined for negative values, which a plain char can hold for non-ASCII
  // bytes; hence the cast.
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string first_line(const std::optional<std::string>& text) {
  if (!text) return {};
  // Without a newline, find() gives npos and substr() keeps the whole text.
  std::string line = text->substr(0, text->find('\n'));
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

// Keeps characters that cannot confuse a path key: letters, digits, '.', '-' and '_'.
std::string instance_text(std::string text) {
  std::string kept;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') kept += c;
  return kept.substr(0, kInstanceLimit);
}

// Needs a name already checked to be "video" and a digit, since it skips five characters.
// "video10" gives 10 and sorts after "video2", which plain text order would reverse.
int node_number(const std::string& name) { return std::atoi(name.c_str() + 5); }

bool is_capture_node(DeviceIo& io, const std::string& node, std::string& card) {
  int fd = io.open(node);
  if (fd < 0) return false;
  v4l2_capability capability{};
  bool capture = false;
  if (io.ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
    // capabilities covers the whole device and device_caps just this node. A camera's metadata
    // node shares the former, so it would pass as a capture node if device_caps were ignored.
    uint32_t caps = capability.capabilities & V4L2_CAP_DEVICE_CAPS ? capability.device_caps : capability.capabilities;
    capture = (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
    // strnlen stops at the end of the field, so a name that fills it without a final zero is not
    // read past.
    card.assign(reinterpret_cast<const char*>(capability.card),
                strnlen(reinterpret_cast<const char*>(capability.card), sizeof capability.card));
  }
  io.close(fd);
  return capture;
}

// uvcvideo reports the still button as a key of an input device under the video control interface.
std::string button_node_of(DeviceIo& io, const std::string& interface_folder) {
  for (const std::string& input : io.list_folder(interface_folder + "/input"))
    for (const std::string& name : io.list_folder(interface_folder + "/input/" + input))
      if (name.rfind("event", 0) == 0) return "/dev/input/" + name;
  return {};
}

}  // namespace

std::string device_path_of(const UsbIdentity& usb) {
  char interface_part[8];
  // Interface 10 becomes "0A"; the mask keeps any number within two digits, as the buffer and the
  // path's shape need.
  std::snprintf(interface_part, sizeof interface_part, "%02X", usb.interface_number & 0xFF);
  // '#' separates the parts of the path, so the instance goes through instance_text(), which drops
  // that character from a serial number.
  return upper("\\\\?\\USB#VID_" + usb.vendor_id + "&PID_" + usb.product_id + "&MI_" + interface_part + "#" +
               instance_text(usb.instance) + "#{65E8773D-8F56-11D0-A3B9-00A0C9223196}\\GLOBAL");
}

std::string device_path_of_non_usb(const std::string& node_name) {
  return upper("\\\\?\\V4L2#" + instance_text(node_name) + "#{65E8773D-8F56-11D0-A3B9-00A0C9223196}\\GLOBAL");
}

std::vector<CaptureNode> enumerate_capture_nodes(DeviceIo& io) {
  std::vector<std::string> names;
  for (const std::string& name : io.list_folder(kClassFolder))
    if (name.rfind("video", 0) == 0 && name.size() > 5 && std::isdigit(static_cast<unsigned char>(name[5])))
      names.push_back(name);
  std::sort(names.begin(), names.end(), [](auto& a, auto& b) { return node_number(a) < node_number(b); });

  std::vector<CaptureNode> nodes;
  for (const std::string& name : names) {
    CaptureNode node;
    node.node = "/dev/" + name;
    if (!is_capture_node(io, node.node, node.friendlyName)) continue;
    std::string interface_folder = kClassFolder + "/" + name + "/device";
    // The device link leads to the USB interface; its parent is the USB device, which holds the
    // ids, the serial number and the descriptors.
    std::string usb_folder = interface_folder + "/..";
    std::string vendor = first_line(io.read_file(usb_folder + "/idVendor"));
    std::string interface_number = first_line(io.read_file(interface_folder + "/bInterfaceNumber"));
    // Such a node keeps an empty usb_device and a control_interface of -1, so opening it later
    // skips the descriptors.
    if (vendor.empty() || interface_number.empty()) {
      node.devicePath = device_path_of_non_usb(name);
    } else {
      UsbIdentity usb;
      usb.vendor_id = vendor;
      usb.product_id = first_line(io.read_file(usb_folder + "/idProduct"));
      // sysfs gives this number in hexadecimal, so "0a" is 10.
      usb.interface_number = int(std::strtol(interface_number.c_str(), nullptr, 16));
      usb.instance = first_line(io.read_file(usb_folder + "/serial"));
      // Bus 1 and port path 2.3 give "1-2.3", so two equal cameras without serial numbers still
      // get different paths. Such a path changes when the camera moves to another port.
      if (usb.instance.empty())
        usb.instance =
            first_line(io.read_file(usb_folder + "/busnum")) + "-" + first_line(io.read_file(usb_folder + "/devpath"));
      node.devicePath = device_path_of(usb);
      node.usb_device = usb_folder;
      node.control_interface = usb.interface_number;
      node.button_node = button_node_of(io, interface_folder);
    }
    if (node.friendlyName.empty()) node.friendlyName = first_line(io.read_file(kClassFolder + "/" + name + "/name"));
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace tdl::v4l2
