// The client of the image-processing server: starting and stopping it, one request and reply
// over its pipe, the page operations the engine sends, and the same operations done in this
// process when the pipe fails. The main program uses the start, stop and release calls.
#pragma once

#include <cstdint>

#include <jwapp/jwapp.h>

#define CAMVEX_CLIENT_API extern "C" __attribute__((visibility("default")))

// A transport or header failure: the client's own result, never the server's.
inline constexpr int kImageProcessPipeFailed = 0x2000;

// Instances 0 and 1 name the first server, 2 the second; others are refused.
CAMVEX_CLIENT_API bool StartImageProcessServer(int instance);
CAMVEX_CLIENT_API void StopImageProcessServer(int instance);
CAMVEX_CLIENT_API int ReleaseImageProcessing();
// The reply buffer holds 262,144 bytes.
CAMVEX_CLIENT_API bool TransactImageProcessPipe(const void* request, int length, void* reply, int instance);

// Each returns the page library's result from the server, or kImageProcessPipeFailed.
CAMVEX_CLIENT_API int PipeCutSinglePage(const IMG_PROCESS_PARAM* param, const char16_t* source, const char16_t* output,
                                        const char16_t* target, PageCorners* corners, int instance);
CAMVEX_CLIENT_API int PipeUnfoldByEdge(const IMG_PROCESS_PARAM* param, const char16_t* source, const char16_t* output,
                                       const char16_t* target, int instance);
CAMVEX_CLIENT_API int PipeUnfoldPage2HalfByEdge(const IMG_PROCESS_PARAM* param, const char16_t* source,
                                                const char16_t* output1, const char16_t* output2,
                                                const char16_t* target1, const char16_t* target2, int instance);

// Through the server, redone in this process when the pipe failed.
CAMVEX_CLIENT_API int CutSinglePageWithFallback(const IMG_PROCESS_PARAM* param, const char16_t* source,
                                                const char16_t* output, const char16_t* target, PageCorners* corners,
                                                int instance);
CAMVEX_CLIENT_API int UnfoldByEdgeWithFallback(const IMG_PROCESS_PARAM* param, const char16_t* source,
                                               const char16_t* output, const char16_t* target, int instance);
CAMVEX_CLIENT_API int UnfoldPage2HalfWithFallback(const IMG_PROCESS_PARAM* param, const char16_t* source,
                                                  const char16_t* output1, const char16_t* output2,
                                                  const char16_t* target1, const char16_t* target2, int instance);
// Always in this process. rect: left, top, right, bottom in source pixels.
CAMVEX_CLIENT_API int CutImageByRect(const char16_t* source, const char16_t* output, const char16_t* target,
                                     const int32_t* rect, const IMG_PROCESS_PARAM* param);
