// Reading the virtual camera's description ("camera.txt" in its folder).
#include "virtual/script.h"

#include <charconv>
#include <sstream>

namespace tdl::virtualcam {
namespace {

// Turns the text of camera.txt into a VirtualScript that starts with its defaults. parse_script
// cuts the text into lines and words, and apply_line matches the first word and the word count to
// a setting, using the small parsers for numbers, sizes and times. A false from any of them
// travels back to parse_script, which drops the half-filled script and reports the line. File
// names are checked once more after the last line, when the whole script is known.
bool parse_int(const std::string& text, int64_t& value, int base = 10) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The number must use up the whole word: for "15fps" the parse stops after "15", so the word is
  // refused.
  return error == std::errc() && end == text.data() + text.size();
}

// Parses into 64 bits first, which also picks the other overload instead of calling itself.
// "3000000000" fits there but lies above INT32_MAX, so it is refused and value keeps what it held.
bool parse_int(const std::string& text, int& value) {
  int64_t wide = 0;
  if (!parse_int(text, wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
  value = int(wide);
  return true;
}

// "1920x1080" splits at index 4 into 1920 and 1080. Both sides must be 1 to 8192 and the width
// even, so "1921x1080" fails. On failure size may already be partly written, so callers must not
// use it.
bool parse_size(const std::string& text, Size& size) {
  size_t cross = text.find('x');
  return cross != std::string::npos && parse_int(text.substr(0, cross), size.width) &&
         parse_int(text.substr(cross + 1), size.height) && size.width > 0 && size.height > 0 && size.width <= 8192 &&
         size.height <= 8192 && size.width % 2 == 0;
}

bool parse_sizes(const std::vector<std::string>& words, std::vector<Size>& sizes) {
  // The line replaces the default sizes instead of adding to them; a bare "yuy2" therefore leaves
  // that list empty.
  sizes.clear();
  for (size_t i = 1; i < words.size(); ++i) {
    Size size;
    if (!parse_size(words[i], size)) return false;
    sizes.push_back(size);
  }
  return true;
}

// Appends without clearing, so several "press" or "still_at" lines add up, in file order and
// unsorted. A key without times is an error.
bool parse_times(const std::vector<std::string>& words, std::vector<int64_t>& times) {
  for (size_t i = 1; i < words.size(); ++i) {
    int64_t at = 0;
    if (!parse_int(words[i], at) || at < 0) return false;
    times.push_back(at);
  }
  return words.size() > 1;
}

bool is_hex_id(const std::string& text) {
  int64_t value = 0;
  return text.size() == 4 && parse_int(text, value, 16);
}

// The rest of the line after the key, as one text.
std::string rest_of(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + words[i];
  return text;
}

// An empty name passes because the journal is off by default with an empty name. "a/b", "." and
// ".." are refused.
bool is_safe_file_name(const std::string& name) {
  return name.empty() || (name.find('/') == std::string::npos && name != "." && name != "..");
}

// Key and word count are tested together, so a known key with the wrong number of words matches no
// branch and ends in the final false, just like an unknown key.
bool apply_line(const std::vector<std::string>& words, VirtualScript& script) {
  const std::string& key = words[0];
  size_t count = words.size();
  // Scratch values for "vanish" and "stall", copied to the script only once the whole condition
  // holds.
  int64_t a = 0;
  int64_t b = 0;
  if (key == "name" && count > 1)
    script.name = rest_of(words);
  else if (key == "usb" && count == 3 && is_hex_id(words[1]) && is_hex_id(words[2])) {
    script.vendor_id = words[1];
    script.product_id = words[2];
  } else if (key == "mjpg" && count > 1)
    return parse_sizes(words, script.mjpg_sizes);
  else if (key == "yuy2")
    return parse_sizes(words, script.yuy2_sizes);
  else if (key == "current" && count == 3 && (words[1] == "MJPG" || words[1] == "YUY2" || words[1] == "NV12")) {
    script.current_fourcc = words[1] == "MJPG"   ? kFourccMjpg
                            : words[1] == "YUY2" ? kFourccYuy2
                                                 : make_fourcc('N', 'V', '1', '2');
    return parse_size(words[2], script.current_size);
  } else if (key == "rate" && count == 2)
    return parse_int(words[1], script.rate) && script.rate >= 0 && script.rate <= 1000;
  else if (key == "page" && count == 2)
    return parse_int(words[1], script.page_ms) && script.page_ms > 0;
  else if (key == "show" && count == 3) {
    Showing showing{words[1], 0};
    // A picture needs a name, though the name check itself lets an empty one through.
    if (!parse_int(words[2], showing.ms) || showing.ms <= 0 || !is_safe_file_name(showing.picture) ||
        showing.picture.empty())
      return false;
    script.show.push_back(showing);
  } else if (key == "still" && count == 2 && (words[1] == "yes" || words[1] == "no"))
    script.has_still_pin = words[1] == "yes";
  else if (key == "version" && count > 1)
    script.version = rest_of(words);
  else if (key == "serial" && count == 2)
    script.serial = words[1] == "none" ? std::nullopt : std::optional(words[1]);
  else if (key == "hardware" && count > 1)
    script.hardware_id = rest_of(words);
  else if (key == "flash_serial" && count == 2)
    script.flash_serial = words[1];
  else if (key == "focus" && count == 4) {
    for (int i = 0; i < 3; ++i) {
      // Read as int so that 256 is refused here rather than wrapped to 0 by the cast to a byte.
      int value = 0;
      if (!parse_int(words[size_t(i) + 1], value) || value < 0 || value > 255) return false;
      script.focus[size_t(i)] = uint8_t(value);
    }
  } else if (key == "gain" && count == 2)
    return parse_int(words[1], script.gain) && script.gain >= 0 && script.gain <= 255;
  else if (key == "exposure" && count == 2)
    return parse_int(words[1], script.exposure_raw) && script.exposure_raw >= 0 && script.exposure_raw <= 65535;
  else if (key == "press")
    return parse_times(words, script.presses);
  else if (key == "still_at")
    return parse_times(words, script.stills);
  else if (key == "press_file" && count == 2)
    script.press_file = words[1];
  else if (key == "vanish" && count == 2 && parse_int(words[1], a) && a >= 0)
    script.vanish_at = a;
  else if (key == "vanish_file" && count == 2)
    script.vanish_file = words[1];
  else if (key == "next_file" && count == 2)
    script.next_file = words[1];
  else if (key == "stall" && count == 3 && parse_int(words[1], a) && parse_int(words[2], b) && a >= 0 && b > 0)
    script.stall = std::make_pair(a, b);
  else if (key == "journal" && count == 2)
    script.journal = words[1];
  else
    return false;
  return true;
}

}  // namespace

// Settings absent from the text keep their defaults, and a repeated single-value key takes its
// last line. The error text is written only on failure.
std::optional<VirtualScript> parse_script(std::string_view text, std::string& error) {
  VirtualScript script;
  std::istringstream lines{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Without a '#', find gives npos and substr keeps the whole line. A '#' inside a value cuts it
    // off too.
    line = line.substr(0, line.find('#'));
    std::istringstream word_stream(line);
    std::vector<std::string> words;
    for (std::string word; word_stream >> word;) words.push_back(word);
    if (words.empty()) continue;
    if (!apply_line(words, script)) {
      error = "camera.txt line " + std::to_string(number) + ": cannot use \"" + words[0] + "\"";
      return std::nullopt;
    }
  }
  // Trigger and journal files live in the camera's own folder and nowhere else.
  if (!is_safe_file_name(script.press_file) || !is_safe_file_name(script.vanish_file) ||
      !is_safe_file_name(script.next_file) || !is_safe_file_name(script.journal)) {
    error = "camera.txt: file names must not contain a folder";
    return std::nullopt;
  }
  return script;
}

}  // namespace tdl::virtualcam
