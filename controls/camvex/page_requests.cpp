// The page operations the engine sends to the server, and the same operations in process
// when the pipe fails.
#include <camvex/image_process_client.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine_log.h"
#include "pipe_requests.h"

namespace camvex {

// Carries page operations to the image-processing server and repeats them in this process when
// that fails. A Pipe function fills a request from the defaults, the caller's parameters and the
// paths, and send_request() exchanges it for a reply and checks that reply. The WithFallback
// functions build on these and sort the outcome three ways: 0 is done, kImageProcessPipeFailed
// means calling the page library directly, and other values are the library's own verdict and are
// returned without a second try.
IMG_PROCESS_REQUEST default_request(const char* tag) {
  IMG_PROCESS_REQUEST request{};
  // Copies at most one byte less than the field, so the zeroed request always leaves a terminator.
  std::memcpy(request.tag, tag, std::min(std::strlen(tag), sizeof request.tag - 1));
  request.op = scanimgpro::OP_CutSinglePage;
  // These values reach the server only when the caller gives no parameters of its own.
  request.param.nReserved00 = 10;
  request.param.nReserved04 = 300;
  request.param.nStampColor = 1;
  request.param.ResolW = 0;
  request.param.ColorMode = 1;
  request.param.TypeFgRm = 2;
  request.param.quality = 70;
  return request;
}

namespace {

// False when the path does not fit: the request would name another file.
template <std::size_t N>
bool copy_path(char16_t (&field)[N], const char16_t* path) {
  // The request was zeroed, so a null path is sent as an empty one and is no error.
  if (!path) return true;
  const std::u16string_view text(path);
  // A text of exactly N units is refused too, as its terminator would not fit: a field of 8 takes
  // 7. The copy below writes no terminator but relies on the zeroed field.
  if (text.size() >= N) return false;
  std::copy(text.begin(), text.end(), field);
  return true;
}

// The server's result, or kImageProcessPipeFailed when the request could not be built or
// sent, the reply is not one, or the server could not run the operation (status not 0).
int send_request(const IMG_PROCESS_REQUEST& request, std::size_t length, int instance, int line, PageCorners* corners) {
  // TransactImageProcessPipe is not told the buffer's size, so it must hold the largest reply. It
  // starts zeroed, so bytes a short reply does not cover read as 0.
  std::vector<std::byte> buffer(scanimgpro::kMaxMessageSize);
  if (!TransactImageProcessPipe(&request, static_cast<int>(length), buffer.data(), instance)) {
    log_line(u"[Line--%d]SendAndResponse Failed!", line);
    return kImageProcessPipeFailed;
  }
  IMG_PROCESS_REPLY reply;
  // Copied out instead of cast, so that the fields are read from a properly typed and aligned
  // object.
  std::memcpy(&reply, buffer.data(), sizeof reply);
  // Comes before the other fields are used, since status and result mean nothing in a message that
  // is not a reply. The comparison is bounded because the tag may lack a terminator.
  if (std::strncmp(reply.tag, scanimgpro::kTagReply, sizeof reply.tag) != 0) {
    log_line(u"[Line--%d]Error header!", line);
    return kImageProcessPipeFailed;
  }
  // Status tells whether the operation ran, result how it ended. Only a bad status is turned into
  // a pipe failure and so leads to the fallback.
  if (reply.status != scanimgpro::kStatusOk) {
    log_line(u"[Line--%d]Error status: %d", line, reply.status);
    return kImageProcessPipeFailed;
  }
  // Filled for each accepted reply, even when its result is an error; on the failure paths above
  // the caller's corners stay untouched.
  if (corners) std::memcpy(corners, reply.corners, sizeof *corners);
  return reply.result;
}

IMG_PROCESS_REQUEST operation_request(scanimgpro::Operation operation, const IMG_PROCESS_PARAM* param) {
  IMG_PROCESS_REQUEST request = default_request(scanimgpro::kTagProcess);
  request.op = operation;
  // Replaces the whole block, so fields the caller left at 0 are sent as 0 and do not fall back to
  // the defaults.
  if (param) request.param = *param;
  return request;
}

}  // namespace

}  // namespace camvex

using camvex::log_line;

// A path too long for its field counts as a pipe failure before anything is sent, so
// CutSinglePageWithFallback still handles the page, with the full path, in this process.
CAMVEX_CLIENT_API int PipeCutSinglePage(const IMG_PROCESS_PARAM* param, const char16_t* source, const char16_t* output,
                                        const char16_t* target, PageCorners* corners, int instance) {
  IMG_PROCESS_REQUEST request = camvex::operation_request(scanimgpro::OP_CutSinglePage, param);
  if (!camvex::copy_path(request.source, source) || !camvex::copy_path(request.base, output) ||
      !camvex::copy_path(request.dest, target))
    return kImageProcessPipeFailed;
  return camvex::send_request(request, scanimgpro::kRequestSize, instance, 620, corners);
}

CAMVEX_CLIENT_API int PipeUnfoldByEdge(const IMG_PROCESS_PARAM* param, const char16_t* source, const char16_t* output,
                                       const char16_t* target, int instance) {
  IMG_PROCESS_REQUEST request = camvex::operation_request(scanimgpro::OP_UnfoldByEdge, param);
  if (!camvex::copy_path(request.source, source) || !camvex::copy_path(request.base, output) ||
      !camvex::copy_path(request.dest, target))
    return kImageProcessPipeFailed;
  // No corners are asked for: this operation's callers get only the result.
  return camvex::send_request(request, scanimgpro::kRequestSize, instance, 670, nullptr);
}

// Has two output and two target paths, one of each per half, and hence its own fields and request
// size.
CAMVEX_CLIENT_API int PipeUnfoldPage2HalfByEdge(const IMG_PROCESS_PARAM* param, const char16_t* source,
                                                const char16_t* output1, const char16_t* output2,
                                                const char16_t* target1, const char16_t* target2, int instance) {
  IMG_PROCESS_REQUEST request = camvex::operation_request(scanimgpro::OP_UnfoldPage2HalfByEdge, param);
  if (!camvex::copy_path(request.source, source) || !camvex::copy_path(request.base1, output1) ||
      !camvex::copy_path(request.base2, output2) || !camvex::copy_path(request.dest1, target1) ||
      !camvex::copy_path(request.dest2, target2))
    return kImageProcessPipeFailed;
  // The length must match the request's form: five paths go with kSpreadRequestSize, three with
  // kRequestSize.
  return camvex::send_request(request, scanimgpro::kSpreadRequestSize, instance, 708, nullptr);
}

// The source is written to the log on failure; corners may come from the server or from the
// library call here, depending on which one did the work.
CAMVEX_CLIENT_API int CutSinglePageWithFallback(const IMG_PROCESS_PARAM* param, const char16_t* source,
                                                const char16_t* output, const char16_t* target, PageCorners* corners,
                                                int instance) {
  int result = PipeCutSinglePage(param, source, output, target, corners, instance);
  if (result == 0) return 0;
  // Logged for both kinds of failure. A null param is allowed and shows as zeros, although the
  // server then worked with the defaults.
  log_line(
      u"[Line--%d]nTypeColor = %d, nCornerWhite = %d, isRotateByOri = %d, isRepairBlackEdge = %d, isPageFilling = %d",
      643, param ? param->ColorMode : 0, param ? param->nCornerWhite : 0, param ? param->isRotateByOri : 0,
      param ? param->isRepairBlackEdge : 0, param ? param->bPFil : 0);
  const char16_t* name = camvex::text_or_empty(source);
  if (result == kImageProcessPipeFailed) {
    log_line(u"[Line--%d]***Pipe Communication Failed, Redo By JWApp.Dll!---FileName:%s", 649, name);
    // Overwrites the pipe code, so the caller sees the page library's result whichever way the
    // page was handled.
    result = JW_CutSinglePageWithBase(source, output, target, param, corners);
    if (result != 0) log_line(u"[Line--%d]***JW_CutSinglePageWithBase Failed!---FileName:%s", 656, name);
  } else {
    // The server did run the operation and the library refused the page, so it is not tried again
    // here.
    log_line(u"[Line--%d]***JW_CutSinglePageWithBase By Pipe Failed---FileName:%s", 663, name);
  }
  return result;
}

// Works like CutSinglePageWithFallback, but without corners to hand back.
CAMVEX_CLIENT_API int UnfoldByEdgeWithFallback(const IMG_PROCESS_PARAM* param, const char16_t* source,
                                               const char16_t* output, const char16_t* target, int instance) {
  int result = PipeUnfoldByEdge(param, source, output, target, instance);
  if (result == 0) return 0;
  log_line(u"[Line--%d]nTypeColor = %d, nTypeFingerRemove = %d, nTypeFingerGlove = %d, isPageFilling = %d", 681,
           param ? param->ColorMode : 0, param ? param->TypeFgRm : 0, param ? param->TypeFGlove : 0,
           param ? param->bPFil : 0);
  const char16_t* name = camvex::text_or_empty(source);
  if (result == kImageProcessPipeFailed) {
    log_line(u"[Line--%d]***Pipe Communication Failed, Redo By JWApp.Dll!---FileName:%s", 686, name);
    // Takes the caller's paths and param directly, null param included, not the request that was
    // built for the pipe.
    result = JW_UnfoldPageByEdge_W(source, output, target, param);
    if (result != 0) log_line(u"[Line--%d]***JW_UnfoldPageByEdge_W Failed!---FileName:%s", 693, name);
  } else {
    log_line(u"[Line--%d]***ExecuteJwUnfoldfProcess Failed---FileName:%s", 700, name);
  }
  return result;
}

// Both halves share one result: when the pipe fails, the whole spread is redone here, not a single
// half.
CAMVEX_CLIENT_API int UnfoldPage2HalfWithFallback(const IMG_PROCESS_PARAM* param, const char16_t* source,
                                                  const char16_t* output1, const char16_t* output2,
                                                  const char16_t* target1, const char16_t* target2, int instance) {
  int result = PipeUnfoldPage2HalfByEdge(param, source, output1, output2, target1, target2, instance);
  if (result == 0) return 0;
  log_line(u"[Line--%d]nTypeColor = %d, nTypeFingerRemove = %d, nTypeFingerGlove = %d, isPageFilling = %d", 719,
           param ? param->ColorMode : 0, param ? param->TypeFgRm : 0, param ? param->TypeFGlove : 0,
           param ? param->bPFil : 0);
  const char16_t* name = camvex::text_or_empty(source);
  if (result == kImageProcessPipeFailed) {
    log_line(u"[Line--%d]***Pipe Communication Failed, Redo By JWApp.Dll!---FileName:%s", 724, name);
    // The order is source, both outputs, both targets, param; a swap of two paths would still
    // compile.
    result = JW_UnfoldPage2HalfByEdge_W(source, output1, output2, target1, target2, param);
    if (result != 0) log_line(u"[Line--%d]***JW_UnfoldPage2HalfByEdge_W Failed!---FileName:%s", 731, name);
  } else {
    log_line(u"[Line--%d]***ExecuteJwUnfold2HalfProcess Failed---FileName:%s", 738, name);
  }
  return result;
}

CAMVEX_CLIENT_API int CutImageByRect(const char16_t* source, const char16_t* output, const char16_t* target,
                                     const int32_t* rect, const IMG_PROCESS_PARAM* param) {
  const int result = JW_CutImageByRect_W(source, output, target, rect, param);
  // Failure is only logged; the library's result goes back unchanged, with no second attempt.
  if (result != 0)
    log_line(u"[Line--%d]***JW_CutImageByRect Failed!---FileName:%s", 753, camvex::text_or_empty(source));
  return result;
}
