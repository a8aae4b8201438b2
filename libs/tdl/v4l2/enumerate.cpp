#include "v4l2/enumerate.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace tdl::v4l2 {
namespace {

const std::string classFolder = "/sys/class/video4linux";
constexpr size_t instanceLimit = 40;  // keeps the whole path inside the 127 characters a device entry holds

std::string upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string firstLine(const std::optional<std::string>& text) {
  if (!text) return {};
  std::string line = text->substr(0, text->find('\n'));
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

// Keeps characters that cannot confuse a path key: letters, digits, '.', '-' and '_'.
std::string instanceText(std::string text) {
  std::string kept;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') kept += c;
  return kept.substr(0, instanceLimit);
}

int nodeNumber(const std::string& name) { return std::atoi(name.c_str() + 5); }

bool isCaptureNode(DeviceIo& io, const std::string& node, std::string& card) {
  int fd = io.open(node);
  if (fd < 0) return false;
  v4l2_capability capability{};
  bool capture = false;
  if (io.ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
    uint32_t caps = capability.capabilities & V4L2_CAP_DEVICE_CAPS ? capability.device_caps : capability.capabilities;
    capture = (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
    card.assign(reinterpret_cast<const char*>(capability.card),
                strnlen(reinterpret_cast<const char*>(capability.card), sizeof capability.card));
  }
  io.close(fd);
  return capture;
}

// uvcvideo reports the still button as a key of an input device under the video control interface.
std::string buttonNodeOf(DeviceIo& io, const std::string& interfaceFolder) {
  for (const std::string& input : io.listFolder(interfaceFolder + "/input"))
    for (const std::string& name : io.listFolder(interfaceFolder + "/input/" + input))
      if (name.rfind("event", 0) == 0) return "/dev/input/" + name;
  return {};
}

}  // namespace

std::string devicePathOf(const UsbIdentity& usb) {
  char interfacePart[8];
  std::snprintf(interfacePart, sizeof interfacePart, "%02X", usb.interfaceNumber & 0xFF);
  return upper("\\\\?\\USB#VID_" + usb.vendorId + "&PID_" + usb.productId + "&MI_" + interfacePart + "#" +
               instanceText(usb.instance) + "#{65E8773D-8F56-11D0-A3B9-00A0C9223196}\\GLOBAL");
}

std::string devicePathOfNonUsb(const std::string& nodeName) {
  return upper("\\\\?\\V4L2#" + instanceText(nodeName) + "#{65E8773D-8F56-11D0-A3B9-00A0C9223196}\\GLOBAL");
}

std::vector<CaptureNode> enumerateCaptureNodes(DeviceIo& io) {
  std::vector<std::string> names;
  for (const std::string& name : io.listFolder(classFolder))
    if (name.rfind("video", 0) == 0 && name.size() > 5 && std::isdigit(static_cast<unsigned char>(name[5])))
      names.push_back(name);
  std::sort(names.begin(), names.end(), [](auto& a, auto& b) { return nodeNumber(a) < nodeNumber(b); });

  std::vector<CaptureNode> nodes;
  for (const std::string& name : names) {
    CaptureNode node;
    node.node = "/dev/" + name;
    if (!isCaptureNode(io, node.node, node.friendlyName)) continue;
    std::string interfaceFolder = classFolder + "/" + name + "/device";
    std::string usbFolder = interfaceFolder + "/..";
    std::string vendor = firstLine(io.readFile(usbFolder + "/idVendor"));
    std::string interfaceNumber = firstLine(io.readFile(interfaceFolder + "/bInterfaceNumber"));
    if (vendor.empty() || interfaceNumber.empty()) {
      node.devicePath = devicePathOfNonUsb(name);
    } else {
      UsbIdentity usb;
      usb.vendorId = vendor;
      usb.productId = firstLine(io.readFile(usbFolder + "/idProduct"));
      usb.interfaceNumber = int(std::strtol(interfaceNumber.c_str(), nullptr, 16));
      usb.instance = firstLine(io.readFile(usbFolder + "/serial"));
      if (usb.instance.empty())
        usb.instance =
            firstLine(io.readFile(usbFolder + "/busnum")) + "-" + firstLine(io.readFile(usbFolder + "/devpath"));
      node.devicePath = devicePathOf(usb);
      node.usbDevice = usbFolder;
      node.controlInterface = usb.interfaceNumber;
      node.buttonNode = buttonNodeOf(io, interfaceFolder);
    }
    if (node.friendlyName.empty()) node.friendlyName = firstLine(io.readFile(classFolder + "/" + name + "/name"));
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace tdl::v4l2
