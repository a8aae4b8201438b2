// The page-library calls the server makes, and the dispatch of one request to them.
#pragma once

#include <scanimgpro/pipe_records.h>

class CLogger;

namespace scanimgpro {

// The page-library calls the server makes, so the dispatch can be tested without pictures.
struct PageAlgorithms {
  int (*cut_single_page)(const char16_t* source, const char16_t* base, const char16_t* dest,
                         const IMG_PROCESS_PARAM* param, PageCorners* corners);
  int (*cut_by_rect)(const char16_t* source, const char16_t* base, const char16_t* dest, const int32_t* rect,
                     const IMG_PROCESS_PARAM* param);
  int (*unfold_page)(const char16_t* source, const char16_t* base, const char16_t* dest,
                     const IMG_PROCESS_PARAM* param);
  int (*unfold_spread)(const char16_t* source, const char16_t* base1, const char16_t* base2, const char16_t* dest1,
                       const char16_t* dest2, const IMG_PROCESS_PARAM* param);
  int (*release_laser_config)();
  int (*release)();
};

const PageAlgorithms& page_library();

struct OpOutcome {
  int32_t status = kStatusOk;
  int32_t result = 0;
};

// Runs one "[OP]" request. A quality of 0 means 80. corners receives the page outline of
// operation 1 and may be null for the others.
OpOutcome DoOpWork(const IMG_PROCESS_REQUEST& request, const PageAlgorithms& algorithms, CLogger& logger,
                   PageCorners* corners);

}  // namespace scanimgpro
