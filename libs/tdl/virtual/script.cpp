#include "virtual/script.h"

#include <charconv>
#include <sstream>

namespace tdl::virtualcam {
namespace {

bool parseInt(const std::string& text, int64_t& value, int base = 10) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

bool parseInt(const std::string& text, int& value) {
  int64_t wide = 0;
  if (!parseInt(text, wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
  value = int(wide);
  return true;
}

bool parseSize(const std::string& text, Size& size) {
  size_t cross = text.find('x');
  return cross != std::string::npos && parseInt(text.substr(0, cross), size.width) &&
         parseInt(text.substr(cross + 1), size.height) && size.width > 0 && size.height > 0 && size.width <= 8192 &&
         size.height <= 8192 && size.width % 2 == 0;
}

bool parseSizes(const std::vector<std::string>& words, std::vector<Size>& sizes) {
  sizes.clear();
  for (size_t i = 1; i < words.size(); ++i) {
    Size size;
    if (!parseSize(words[i], size)) return false;
    sizes.push_back(size);
  }
  return true;
}

bool parseTimes(const std::vector<std::string>& words, std::vector<int64_t>& times) {
  for (size_t i = 1; i < words.size(); ++i) {
    int64_t at = 0;
    if (!parseInt(words[i], at) || at < 0) return false;
    times.push_back(at);
  }
  return words.size() > 1;
}

bool isHexId(const std::string& text) {
  int64_t value = 0;
  return text.size() == 4 && parseInt(text, value, 16);
}

// The rest of the line after the key, as one text.
std::string restOf(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + words[i];
  return text;
}

bool applyLine(const std::vector<std::string>& words, VirtualScript& script) {
  const std::string& key = words[0];
  size_t count = words.size();
  int64_t a = 0;
  int64_t b = 0;
  if (key == "name" && count > 1)
    script.name = restOf(words);
  else if (key == "usb" && count == 3 && isHexId(words[1]) && isHexId(words[2])) {
    script.vendorId = words[1];
    script.productId = words[2];
  } else if (key == "mjpg" && count > 1)
    return parseSizes(words, script.mjpgSizes);
  else if (key == "yuy2")
    return parseSizes(words, script.yuy2Sizes);
  else if (key == "current" && count == 3 && (words[1] == "MJPG" || words[1] == "YUY2" || words[1] == "NV12")) {
    script.currentFourcc = words[1] == "MJPG"   ? fourccMjpg
                           : words[1] == "YUY2" ? fourccYuy2
                                                : makeFourcc('N', 'V', '1', '2');
    return parseSize(words[2], script.currentSize);
  } else if (key == "rate" && count == 2)
    return parseInt(words[1], script.rate) && script.rate >= 0 && script.rate <= 1000;
  else if (key == "page" && count == 2)
    return parseInt(words[1], script.pageMs) && script.pageMs > 0;
  else if (key == "still" && count == 2 && (words[1] == "yes" || words[1] == "no"))
    script.hasStillPin = words[1] == "yes";
  else if (key == "version" && count > 1)
    script.version = restOf(words);
  else if (key == "serial" && count == 2)
    script.serial = words[1] == "none" ? std::nullopt : std::optional(words[1]);
  else if (key == "hardware" && count > 1)
    script.hardwareId = restOf(words);
  else if (key == "flash_serial" && count == 2)
    script.flashSerial = words[1];
  else if (key == "focus" && count == 4) {
    for (int i = 0; i < 3; ++i) {
      int value = 0;
      if (!parseInt(words[size_t(i) + 1], value) || value < 0 || value > 255) return false;
      script.focus[size_t(i)] = uint8_t(value);
    }
  } else if (key == "gain" && count == 2)
    return parseInt(words[1], script.gain) && script.gain >= 0 && script.gain <= 255;
  else if (key == "exposure" && count == 2)
    return parseInt(words[1], script.exposureRaw) && script.exposureRaw >= 0 && script.exposureRaw <= 65535;
  else if (key == "press")
    return parseTimes(words, script.presses);
  else if (key == "still_at")
    return parseTimes(words, script.stills);
  else if (key == "press_file" && count == 2)
    script.pressFile = words[1];
  else if (key == "vanish" && count == 2 && parseInt(words[1], a) && a >= 0)
    script.vanishAt = a;
  else if (key == "vanish_file" && count == 2)
    script.vanishFile = words[1];
  else if (key == "stall" && count == 3 && parseInt(words[1], a) && parseInt(words[2], b) && a >= 0 && b > 0)
    script.stall = std::make_pair(a, b);
  else if (key == "journal" && count == 2)
    script.journal = words[1];
  else
    return false;
  return true;
}

bool isSafeFileName(const std::string& name) {
  return name.empty() || (name.find('/') == std::string::npos && name != "." && name != "..");
}

}  // namespace

std::optional<VirtualScript> parseScript(std::string_view text, std::string& error) {
  VirtualScript script;
  std::istringstream lines{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = line.substr(0, line.find('#'));
    std::istringstream wordStream(line);
    std::vector<std::string> words;
    for (std::string word; wordStream >> word;) words.push_back(word);
    if (words.empty()) continue;
    if (!applyLine(words, script)) {
      error = "camera.txt line " + std::to_string(number) + ": cannot use \"" + words[0] + "\"";
      return std::nullopt;
    }
  }
  // Trigger and journal files live in the camera's own folder and nowhere else.
  if (!isSafeFileName(script.pressFile) || !isSafeFileName(script.vanishFile) || !isSafeFileName(script.journal)) {
    error = "camera.txt: file names must not contain a folder";
    return std::nullopt;
  }
  return script;
}

}  // namespace tdl::virtualcam
