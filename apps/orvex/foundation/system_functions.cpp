// System versions, device families and request texts.
#include "system_functions.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <string_view>

#include <http/http.h>
#include <shell/open.h>
#include <win/text.h>

#include <ifaddrs.h>
#include <net/if.h>

#include "file_problems.h"
#include "logger.h"
#include "message_box.h"
#include "program_globals.h"
#include "program_settings.h"
#include "public_data.h"
#include "request_limits.h"

// Answers questions about the system, the network and the attached device, and builds the texts
// that go into links and service requests. The network check tries the configured probe address
// first and looks at the local interfaces only when no answer comes; its result is also kept in
// g_bNetworkConnected, which starts at 1, so the program counts as connected until a check says
// otherwise. Device questions are settled by the ID's prefix, and the family lookup also requires
// a well-formed ID.
std::atomic<int> g_bNetworkConnected{1};

namespace {

// The newest of the system classes the program distinguishes.
constexpr int kNewestSystemIndex = 5;

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool starts_with(std::u16string_view text, std::u16string_view prefix) {
  // substr cuts its count to the length there is, so a text shorter than the prefix compares
  // unequal and nothing throws.
  return text.substr(0, prefix.size()) == prefix;
}

// The "KWL47" form: a letter at position 10 among digits; every other ID ends in ten digits.
bool is_well_formed(std::u16string_view id) {
  if (starts_with(id, u"KWL47")) {
    if (id.size() <= 10 || is_digit(id[10])) return false;
    // Position 5 and those after 15 are not checked. KWL4700000A00000 passes: digits at 6 to 9 and
    // 11 to 15, and a character at 10 that is no digit.
    for (std::size_t at = 6; at < id.size() && at <= 15; ++at) {
      if (at != 10 && !is_digit(id[at])) return false;
    }
    return true;
  }
  // An ID of 13 characters is checked from position 3. One of ten or fewer is checked whole, so
  // KMT1234567 fails at its K.
  const std::size_t digits_from = id.size() > 10 ? id.size() - 10 : 0;
  for (std::size_t at = digits_from; at < id.size(); ++at) {
    if (!is_digit(id[at])) return false;
  }
  return !id.empty();
}

struct FamilyPrefix {
  std::u16string_view prefix;
  int family;
};

// The first match wins, so a longer prefix must stand before a shorter one that it begins with:
// KWL42 gives 2, KWL43 falls to KWL4 and gives 4, and KWL5 falls to KW and gives 7.
constexpr FamilyPrefix kFamilies[] = {
    {u"KWL42", 2}, {u"KWL47", 3}, {u"KWLR", 1}, {u"K5RB", 4}, {u"KYPQ", 4}, {u"KWL4", 4}, {u"KWL6", 4},
    {u"KMV", 6},   {u"KMT", 6},   {u"KMG", 6},  {u"KQ", 7},   {u"KX", 7},   {u"KW", 7},   {u"KDU", 8},
    {u"KZU", 8},   {u"KRZ", 8},   {u"KF", 5},   {u"KN63", 4}, {u"KN", 5},
};

// PRETTY_NAME of os-release(5).
std::string system_name() {
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    // A file that cannot be opened yields no lines, and the loop goes on to the next one.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      std::string value = line.substr(12);
      // The length check keeps a lone quote from counting as both the opening and the closing one.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      if (!value.empty()) return value;
    }
  }
  return "Linux";
}

// 1 when a network interface other than the loopback is up and has an address, 0 when none
// is, -1 when the interfaces cannot be listed.
int has_network_interface() {
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0) return -1;
  int found = 0;
  for (const ifaddrs* entry = interfaces; entry != nullptr && found == 0; entry = entry->ifa_next) {
    const bool is_up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
    const bool is_loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    if (is_up && !is_loopback && entry->ifa_addr != nullptr) found = 1;
  }
  ::freeifaddrs(interfaces);
  return found;
}

}  // namespace

// Returns 0 when the probe was answered, 1 when no interface is up, 2 when one is up but the probe
// failed, and 3 when no probe address is set or the interfaces cannot be listed. The request is
// made on the calling thread, which waits for it.
int QueryNetworkListState() {
  const std::string probe = program_settings::text(program_settings::kServices, program_settings::kProbeAddress);
  if (probe.empty()) return 3;
  http::Request request;
  request.url = probe;
  ApplyRequestLimits(request, request_limits::kProbe);
  request.ca_file = program_settings::text(program_settings::kTls, program_settings::kCaFile);
  // A page larger than the probe takes is an answer all the same.
  const http::Response response = http::perform(request);
  if (response.ok() || response.is_too_large) return 0;
  const int interfaces = has_network_interface();
  return interfaces < 0 ? 3 : interfaces == 1 ? 2 : 1;
}

bool CheckNetworkConnectionStatus() {
  static constexpr const char* kStateTexts[] = {"Connected to the internet", "Internet is not available",
                                                "Connected to the local network.", "Unknown error has been occurred."};
  const int state = QueryNetworkListState();
  g_logger.LogDebug("[%s--%d]IsConnectedToInternet: connectedStatus = %d", "CheckNetworkConnectionStatus", __LINE__,
                    state);
  // The state is used as the index, so the texts must stay in the order of QueryNetworkListState's
  // results, 0 to 3.
  std::puts(kStateTexts[state]);
  g_bNetworkConnected = state == 0 ? 1 : 0;
  return state == 0;
}

bool IsWindowsXPorLater() { return true; }

// The returned class is the same on every system; only name tells which one is running.
int GetWindowsVersionName(std::string& name) {
  name = system_name();
  return kNewestSystemIndex;
}

bool IsSystemVersionAtLeast(int, int, int) { return true; }

bool IsWow64() { return false; }

std::string CPublicData::GetOSName() { return system_name(); }

// 0 stands both for an ID that is not well formed and for one whose prefix is not in the table.
int GetDeviceFamily(const std::u16string& deviceId) {
  if (!is_well_formed(deviceId)) return 0;
  for (const FamilyPrefix& entry : kFamilies) {
    if (starts_with(deviceId, entry.prefix)) return entry.family;
  }
  return 0;
}

int IsOverseasDevice(const std::u16string& deviceId) {
  // Only the prefix counts here, without the form check of GetDeviceFamily. KW takes in the longer
  // KWL prefixes as well, and an empty ID gives 0.
  return starts_with(deviceId, u"KMV") || starts_with(deviceId, u"KRZ") || starts_with(deviceId, u"KW") ? 1 : 0;
}

std::u16string OnlineHelpLink(int kind) {
  static constexpr const char* kKinds[] = {"", "software", "video", "manual"};
  std::string device_id;
  // The device ID goes into a link: escaped, so no character of it can change the query.
  UrlEncode(device_id, CPublicData::UnicodeToUtf8(g_deviceId));
  // A kind outside 1 to 3 leaves the type empty instead of reading past the table; kind 2 ends the
  // link in &type=video.
  return win::utf8_to_utf16(program_settings::text(program_settings::kServices, program_settings::kSupportPage) +
                            "?sn=" + device_id + "&type=" + (kind >= 1 && kind <= 3 ? kKinds[kind] : ""));
}

int OpenOnlineHelp(int kind) { return shell::OpenWithDefaultApplication(OnlineHelpLink(kind)) ? 0 : -1; }

void OpenOnlineHelpOrSay(HWND owner, int kind) {
  if (OpenOnlineHelp(kind) != 0) DuiMessageBox(owner, NothingOpenedText(OnlineHelpLink(kind)), QString(), 0, 0, 0);
}

// Replaces whatever headers held. The caller supplies contentLength, which has to be the body's
// size in bytes. The last line ends in CRLF like the others, so further headers can be appended
// directly.
int BuildServiceRequestHeaders(std::u16string& headers, int contentLength, bool isOverseas) {
  const std::u16string app_key = program_settings::wide_text(program_settings::kIdentity, program_settings::kAppKey);
  headers = u"Content-Length: " + win::utf8_to_utf16(std::to_string(contentLength)) +
            u"\r\nContent-Type: application/x-www-form-urlencoded\r\nudid: " + g_deviceId + u"\r\nApp-Key: " + app_key +
            u"\r\nT-ID: \r\nU-ID: \r\nChannel: " + (isOverseas ? u"US" : u"CN") + u"\r\nApi-Build: 1\r\nApp-Bundle: " +
            app_key + u"\r\n";
  return 0;
}

int EncodeUrlSpecialChars(std::u16string& text) {
  // The percent sign must come first, or the signs added by the other escapes would be escaped
  // again: a+b% becomes a%2Bb%25, but with the plus first it would become a%252Bb%25. For the same
  // reason a text must not go through here twice.
  static constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 5> kEscapes = {
      {{u"%", u"%25"}, {u"+", u"%2B"}, {u"&", u"%26"}, {u"=", u"%3D"}, {u"?", u"%3F"}}};
  for (const auto& [character, escape] : kEscapes) {
    text = CPublicData::ReplaceAll(text, std::u16string(character), std::u16string(escape));
  }
  return 0;
}

// The result is a reference to the caller's own out, so the call can be used inside an expression,
// and the reference lasts as long as out does.
std::string& WideToAnsiString(std::string& out, const std::u16string& text) {
  out = CPublicData::WideToAnsi(text);
  return out;
}
