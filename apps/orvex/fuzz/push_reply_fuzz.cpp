// The message push's reply and the rules that read what it gave.
#include "fuzz_file.h"

#include <string>

#include "online/message_push.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PushedMessage message;
  if (!ParsePushReply(std::string(reinterpret_cast<const char*>(data), size), message)) return 0;
  // The lists are split at "&": an entry without one is found again once it is remembered.
  const std::u16string entry = PushListEntry(message);
  if (entry.find(u'&') == std::u16string::npos && !IsPushListed(u"&1&" + entry + u"&2", entry))
    fuzz::fail("a remembered entry is not found in its list");
  PushListKey(message);
  PushButtonsFor(message);
  IsWebAddress(message.href_link);
  IsWebAddress(message.img_url);
  return 0;
}
