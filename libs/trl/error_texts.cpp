// The English texts of the recorder's codes.
#include <trl/trl.h>

#include <array>

namespace {

// Turns a recorder error code into a fixed English text by using the code as the array index, so
// the order of the entries has to match trl_error: 7 gives "invalid nal unit" and 21 the MP4
// failure. The texts are string literals, so a caller gets a pointer that stays valid and must not
// be freed.
constexpr std::array<const char16_t*, 22> error_texts = {
    u"no error",
    u"invalid handle",
    u"width or height or size parameters are invalid",
    u"null pointer",
    u"dib format is invalid",
    u"audio data is non-PCM format",
    u"invalid video or audio track",
    u"invalid nal unit",
    u"out of memory",
    u"convert UNICODE characters to UTF8 characters failure",
    u"failed to open and initialize the audio encoder",
    u"failed to get the configuration information for audio encoder",
    u"failed to configure audio encoder parameters",
    u"failed to create an I/O completion port",
    u"failed to create encode thread",
    u"failed to delivery of encoded data packets",
    u"dib scaling failure",
    u"dib conversion nv12 failure",
    u"failed to open and initialize the video encoder",
    u"alloc data for a picture failure",
    u"encode one picture failure",
    u"failed to create MP4 file",
};

}  // namespace

extern "C" const char16_t* TRL_GetErrorStr(int code) {
  // With 22 entries the last code with a text is 21; 22 and -1 both give null.
  if (code < 0 || code >= int(error_texts.size())) return nullptr;
  return error_texts[code];
}
