// The bounded JSON parse: RapidJSON's iterative parser into the document, through a handler
// that stops at the depth bound.
#include "service_json.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace {

// Forwards every event to the document's own handler and ends the parse once arrays and
// objects nest deeper than the bound.
template <typename Target>
class DepthBoundHandler {
 public:
  explicit DepthBoundHandler(Target& target) : target_(target) {}

  bool Null() { return target_.Null(); }
  bool Bool(bool value) { return target_.Bool(value); }
  bool Int(int value) { return target_.Int(value); }
  bool Uint(unsigned value) { return target_.Uint(value); }
  bool Int64(int64_t value) { return target_.Int64(value); }
  bool Uint64(uint64_t value) { return target_.Uint64(value); }
  bool Double(double value) { return target_.Double(value); }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
    return target_.RawNumber(text, length, copy);
  }
  bool String(const char* text, rapidjson::SizeType length, bool copy) { return target_.String(text, length, copy); }
  bool Key(const char* text, rapidjson::SizeType length, bool copy) { return target_.Key(text, length, copy); }
  bool StartObject() { return Enter() && target_.StartObject(); }
  bool EndObject(rapidjson::SizeType count) { return Leave() && target_.EndObject(count); }
  bool StartArray() { return Enter() && target_.StartArray(); }
  bool EndArray(rapidjson::SizeType count) { return Leave() && target_.EndArray(count); }

 private:
  bool Enter() { return ++depth_ <= kServiceJsonMaxDepth; }
  bool Leave() {
    --depth_;
    return true;
  }

  Target& target_;
  unsigned depth_ = 0;
};

// What Document::Populate calls: the parse of the text into the document's handler.
class BoundedParse {
 public:
  explicit BoundedParse(std::string_view text) : text_(text) {}

  template <typename Target>
  bool operator()(Target& target) {
    rapidjson::MemoryStream stream(text_.data(), text_.size());
    DepthBoundHandler<Target> handler(target);
    rapidjson::Reader reader;
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
    is_parsed_ = !reader.Parse<kFlags>(stream, handler).IsError();
    return is_parsed_;
  }
  bool is_parsed() const { return is_parsed_; }

 private:
  std::string_view text_;
  bool is_parsed_ = false;
};

}  // namespace

bool ParseServiceJson(std::string_view text, rapidjson::Document& document) {
  document.SetNull();
  if (text.size() > kServiceJsonMaxBytes) return false;
  BoundedParse parse(text);
  document.Populate(parse);
  return parse.is_parsed();
}
