// The page library behind the server, and the dispatch of one page request to it.
#include "page_operations.h"

#include "foundation/logger.h"

namespace scanimgpro {
namespace {

// Turns one request record into one call through a table of function pointers and keeps two
// answers apart: a status for whether the operation is known, and a result holding the library's
// own code. A nonzero library code is logged but leaves the status at kStatusOk, so callers must
// look at both. The table comes in as an argument; page_library() supplies the real one.
constexpr int32_t kDefaultQuality = 80;

// Serves both unfold operations, so __LINE__ is the same for either and only op_name and call tell
// them apart in the log. param is the copy the library received, with the default quality filled
// in.
void log_unfold_failure(CLogger& logger, const char* op_name, const char* call, int code,
                        const IMG_PROCESS_PARAM& param) {
  logger.LogError(
      "[%s--%d]%s Failed, retUnfold = %d---ResolW = %d, ColorMode = %d, TypeFgRm = %d, "
      "TypeFGlove = %d, bPFil = %d,ExW = %d,ExH = %d",
      op_name, __LINE__, call, code, param.ResolW, param.ColorMode, param.TypeFgRm, param.TypeFGlove, param.bPFil,
      param.ExW, param.ExH);
}

}  // namespace

const PageAlgorithms& page_library() {
  // Filled by position: the last two members share one type, so swapping them would still compile.
  // The static lives until the program ends, which lets a server keep a reference to it.
  static const PageAlgorithms library{
      JW_CutSinglePageWithBase,   JW_CutImageByRect_W,       JW_UnfoldPageByEdge_W,
      JW_UnfoldPage2HalfByEdge_W, tvcv_release_laser_config, JW_AppRelease,
  };
  return library;
}

OpOutcome DoOpWork(const IMG_PROCESS_REQUEST& request, const PageAlgorithms& algorithms, CLogger& logger,
                   PageCorners* corners) {
  IMG_PROCESS_PARAM param = request.param;
  // Only an exact 0 is replaced, and only in the local copy; 65 or a negative value goes through
  // unchanged.
  if (param.quality == 0) param.quality = kDefaultQuality;

  OpOutcome outcome;
  switch (request.op) {
    case OP_LOAD_MODEL4PO: logger.LogInfo("[%s--%d]Do OP_LOAD_MODEL4PO", "OP_LOAD_MODEL4PO", __LINE__); break;
    case OP_CutSinglePage: {
      // Gives the library a real outline to write to when the caller passed null.
      PageCorners unused{};
      outcome.result = algorithms.cut_single_page(request.source, request.base, request.dest, &param,
                                                  corners != nullptr ? corners : &unused);
      if (outcome.result != 0)
        logger.LogError("[%s--%d]JW_CutSinglePageWithBase Failed --retUnfold = %d", "OP_CutSinglePage", __LINE__,
                        outcome.result);
      break;
    }
    case OP_CutImageByRect:
      outcome.result = algorithms.cut_by_rect(request.source, request.base, request.dest, request.rect, &param);
      if (outcome.result != 0)
        logger.LogError("[%s--%d]JW_CutImageByRect Failed --retUnfold = %d", "OP_CutImageByRect", __LINE__,
                        outcome.result);
      break;
    case OP_UnfoldByEdge:
      outcome.result = algorithms.unfold_page(request.source, request.base, request.dest, &param);
      if (outcome.result != 0)
        log_unfold_failure(logger, "OP_UnfoldByEdge", "JW_UnfoldPageByEdge_W", outcome.result, param);
      break;
    case OP_UnfoldPage2HalfByEdge:
      outcome.result =
          algorithms.unfold_spread(request.source, request.base1, request.base2, request.dest1, request.dest2, &param);
      if (outcome.result != 0)
        log_unfold_failure(logger, "OP_UnfoldPage2HalfByEdge", "JW_UnfoldPage2HalfByEdge_W", outcome.result, param);
      break;
    default: outcome.status = kStatusBadOperation; break;
  }
  return outcome;
}

}  // namespace scanimgpro
