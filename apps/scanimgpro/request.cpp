// Checking a client's message against the wire format.
#include "request.h"

#include <algorithm>
#include <cstring>

namespace scanimgpro {
namespace {

// Sorts a raw message into process, exit or invalid through a chain of checks in which the first
// failure decides the status. The order matters: the tag comes first, the operation is read only
// once the message reaches past it, and the operation then selects the exact size.
bool is_tag(const char (&field)[8], const char* tag) {
  return std::memchr(field, '\0', sizeof field) != nullptr && std::strcmp(field, tag) == 0;
}

template <std::size_t N>
bool is_terminated(const char16_t (&path)[N]) {
  return std::find(path, path + N, u'\0') != path + N;
}

bool paths_are_terminated(const IMG_PROCESS_REQUEST& record) {
  const bool common = is_terminated(record.source) && is_terminated(record.base) && is_terminated(record.dest);
  // The four half-page paths travel only in the longer spread request.
  if (record.op != OP_UnfoldPage2HalfByEdge) return common;
  return common && is_terminated(record.base1) && is_terminated(record.base2) && is_terminated(record.dest1) &&
         is_terminated(record.dest2);
}

// Keeps the copied record, because the server still reads its tag and operation after a refusal.
Request refuse(Request request, int32_t status) {
  request.kind = Request::Kind::invalid;
  request.status = status;
  return request;
}

}  // namespace

Request parse_request(std::span<const std::byte> message) {
  Request request;
  if (message.size() < sizeof request.record.tag) return refuse(request, kStatusBadHeader);
  // The smaller size keeps a long message from overrunning the record; after a short one the rest
  // stays zero.
  std::memcpy(&request.record, message.data(), std::min(message.size(), sizeof request.record));

  if (is_tag(request.record.tag, kTagExit)) {
    if (message.size() != kRequestSize) return refuse(request, kStatusUnknownError);
    request.kind = Request::Kind::exit;
    return request;
  }
  if (!is_tag(request.record.tag, kTagProcess)) return refuse(request, kStatusBadHeader);

  // Ten bytes hold the tag but only half of op, so op must not be judged yet.
  if (message.size() < offsetof(IMG_PROCESS_REQUEST, source)) return refuse(request, kStatusUnknownError);
  const int32_t op = request.record.op;
  if (op < OP_LOAD_MODEL4PO || op > OP_UnfoldPage2HalfByEdge) return refuse(request, kStatusBadOperation);

  const std::size_t expected = op == OP_UnfoldPage2HalfByEdge ? kSpreadRequestSize : kRequestSize;
  if (message.size() != expected || !paths_are_terminated(request.record)) return refuse(request, kStatusUnknownError);

  request.kind = Request::Kind::process;
  return request;
}

}  // namespace scanimgpro
