// Page algorithms: finding, cutting, flattening and cleaning camera pictures of pages.
// Plain C functions, safe to call from several threads at once. Wide paths are UTF-16
// (char16_t), narrow paths UTF-8. Every function returns 0 (JW_OK) on success and writes
// no file when it fails.
#ifndef JWAPP_JWAPP_H
#define JWAPP_JWAPP_H

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
#define JWAPP_API __attribute__((visibility("default")))
#else
#define JWAPP_API
#endif

extern "C" {

// The page-processing parameter block, 22 int32 words. Callers copy it byte for byte
// through pipes and page records.
struct IMG_PROCESS_PARAM {
  int32_t nReserved00;
  int32_t nReserved04;
  int32_t nIntensity;   // colour sub-mode: level of shading, seal and black and white
  int32_t nStampColor;  // seal: 1 keeps red stamps, 2 blue ones
  int32_t ResolW;
  int32_t ColorMode;  // JW_COLOR_*
  int32_t TypeFgRm;   // finger removal: 0 none
  int32_t quality;    // JPEG quality of the written images, 0 means 80
  int32_t nReserved20;
  int32_t ExW;
  int32_t ExH;
  int32_t nCornerWhite;   // fill the rounded corners of cards white
  int32_t TypeFGlove;     // finger removal for gloved fingers
  int32_t isRotateByOri;  // turn the page upright by its text lines
  int32_t bPFil;          // page filling: paint bed showing inside the page as paper
  int32_t nReserved3C[4];
  int32_t mode;
  int32_t isRepairBlackEdge;  // paint dark borders left along the cut as paper
  int32_t nReserved54;
};

enum JW_ColorMode : int32_t {
  JW_COLOR_UNCHANGED = 0,
  JW_COLOR_COLOUR = 1,
  JW_COLOR_SHADING = 2,
  JW_COLOR_SEAL = 3,
  JW_COLOR_GRAY = 4,
  JW_COLOR_BLACK_WHITE = 5,
  JW_COLOR_AUTO = 7,
};

struct JW_Point2f {
  float x;
  float y;
};

// One curved page edge: a polyline derived from its control points.
struct EdgeCurve {
  JW_Point2f CurvePts[2500];
  int32_t CurveCnt;
  JW_Point2f CtrlPts[40];
  int32_t CPCnt;
};

// The outline of a book spread in source pixels.
struct PageEdgeSet {
  JW_Point2f LeftLine[2];
  JW_Point2f MiddleLine[2];
  JW_Point2f RightLine[2];
  EdgeCurve RT;
  EdgeCurve RB;
  EdgeCurve LT;
  EdgeCurve LB;
};

// Corners of a flat page, clockwise from the top-left, in source pixels.
struct PageCorners {
  int32_t Reserved;
  JW_Point2f Corners[4];
};

enum {
  JW_MAX_PAGES = 20
};

// Several documents on the bed at once.
struct JW_MultiPageCorners {
  PageCorners Pages[JW_MAX_PAGES];
  int32_t Count;
};

// No failure is 1, so that the page-turn update's 1 always means a turn. A source is read
// only when it is a regular file holding a JPEG, PNG, BMP or TIFF picture of at most 2^28
// pixels whose header fits the file; anything else is JW_ERR_READ, found from the header.
enum JW_Error : int {
  JW_OK = 0,
  JW_ERR_ARGUMENT = 2,         // a NULL or malformed argument
  JW_ERR_READ = 3,             // the source image cannot be read or is too small
  JW_ERR_WRITE = 4,            // an output file cannot be written
  JW_ERR_NOT_FOUND = 5,        // no page (or no book edge) in the picture
  JW_ERR_GEOMETRY = 6,         // corners, rectangle, radii or edges do not describe a page
  JW_ERR_NOT_INITIALIZED = 7,  // page-turn update without a started tracker
  JW_ERR_INTERNAL = 8,         // an unexpected failure inside the library
};

JWAPP_API int JW_AppInitialize(const char* log_folder, const char* model_folder);
JWAPP_API int JW_AppRelease(void);
JWAPP_API int tvcv_release_laser_config(void);

JWAPP_API int JW_CutSinglePageWithBase(const char16_t* source, const char16_t* base, const char16_t* target,
                                       const IMG_PROCESS_PARAM* param, PageCorners* corners);
JWAPP_API int JW_CutSinglePageByPoints_W(const char16_t* source, const char16_t* base, const char16_t* target,
                                         PageCorners corners, const IMG_PROCESS_PARAM* param);
// rect: int32 left, top, right, bottom in source pixels.
JWAPP_API int JW_CutImageByRect_W(const char16_t* source, const char16_t* base, const char16_t* target,
                                  const int32_t* rect, const IMG_PROCESS_PARAM* param);

JWAPP_API int JW_UnfoldPageByEdge_W(const char16_t* source, const char16_t* base, const char16_t* target,
                                    const IMG_PROCESS_PARAM* param);
JWAPP_API int JW_UnfoldPage2HalfByEdge_W(const char16_t* source, const char16_t* base1, const char16_t* base2,
                                         const char16_t* target1, const char16_t* target2,
                                         const IMG_PROCESS_PARAM* param);
JWAPP_API int JW_DetectEdge4UnfoldPage_W(const char16_t* source, PageEdgeSet* edges);
JWAPP_API int JW_GetCurveFromCtrlPoints(const JW_Point2f* control_points, int control_count, JW_Point2f* curve_points,
                                        int* curve_count);
JWAPP_API int JW_UnfoldPageByEdgeOnManual_W(const char16_t* source, const char16_t* base, const char16_t* target,
                                            const IMG_PROCESS_PARAM* param, const PageEdgeSet* edges, int* reserved);
JWAPP_API int JW_UnfoldPage2HalfByEdgeOnManual_W(const char16_t* source, const char16_t* base_left,
                                                 const char16_t* base_right, const char16_t* target_left,
                                                 const char16_t* target_right, const IMG_PROCESS_PARAM* param,
                                                 const PageEdgeSet* edges);

JWAPP_API int JW_ColorConvert(const char16_t* source, const char16_t* target, const IMG_PROCESS_PARAM* param);

// Live frames: 24-bit BGR, top-down, rows padded to a multiple of 4 bytes.
JWAPP_API int JW_DetectSinglePageFromData(const unsigned char* pixels, int width, int height, PageCorners* corners,
                                          const IMG_PROCESS_PARAM* param);
JWAPP_API int JW_DetectMultiPageFromData(const unsigned char* pixels, int width, int height, JW_MultiPageCorners* pages,
                                         int mode);
JWAPP_API int JW_PageTurningDetectFromData_Init(const unsigned char* pixels, int width, int height, int mode,
                                                int reserved1, int reserved2);
// 1 when a page has just been turned and has settled, 0 otherwise, or a JW_Error code.
JWAPP_API int JW_PageTurningDetectFromData_Update(const unsigned char* pixels, int width, int height, int reserved1,
                                                  int reserved2);

JWAPP_API int JW_Handwritten_Erase(const char* source, const char* target, bool white_background);
JWAPP_API int JW_Hole_Fill(const char* source, const char* target, int min_radius, int max_radius);

}  // extern "C"

static_assert(sizeof(IMG_PROCESS_PARAM) == 88);
static_assert(offsetof(IMG_PROCESS_PARAM, nIntensity) == 8);
static_assert(offsetof(IMG_PROCESS_PARAM, nStampColor) == 12);
static_assert(offsetof(IMG_PROCESS_PARAM, ResolW) == 16);
static_assert(offsetof(IMG_PROCESS_PARAM, ColorMode) == 20);
static_assert(offsetof(IMG_PROCESS_PARAM, TypeFgRm) == 24);
static_assert(offsetof(IMG_PROCESS_PARAM, quality) == 28);
static_assert(offsetof(IMG_PROCESS_PARAM, ExW) == 36);
static_assert(offsetof(IMG_PROCESS_PARAM, ExH) == 40);
static_assert(offsetof(IMG_PROCESS_PARAM, nCornerWhite) == 44);
static_assert(offsetof(IMG_PROCESS_PARAM, TypeFGlove) == 48);
static_assert(offsetof(IMG_PROCESS_PARAM, isRotateByOri) == 52);
static_assert(offsetof(IMG_PROCESS_PARAM, bPFil) == 56);
static_assert(offsetof(IMG_PROCESS_PARAM, mode) == 76);
static_assert(offsetof(IMG_PROCESS_PARAM, isRepairBlackEdge) == 80);
static_assert(sizeof(JW_Point2f) == 8);
static_assert(sizeof(EdgeCurve) == 20328);
static_assert(offsetof(EdgeCurve, CurveCnt) == 20000);
static_assert(offsetof(EdgeCurve, CtrlPts) == 20004);
static_assert(offsetof(EdgeCurve, CPCnt) == 20324);
static_assert(sizeof(PageEdgeSet) == 81360);
static_assert(offsetof(PageEdgeSet, MiddleLine) == 16);
static_assert(offsetof(PageEdgeSet, RightLine) == 32);
static_assert(offsetof(PageEdgeSet, RT) == 48);
static_assert(offsetof(PageEdgeSet, RB) == 20376);
static_assert(offsetof(PageEdgeSet, LT) == 40704);
static_assert(offsetof(PageEdgeSet, LB) == 61032);
static_assert(sizeof(PageCorners) == 36);
static_assert(offsetof(PageCorners, Corners) == 4);
static_assert(sizeof(JW_MultiPageCorners) == 724);
static_assert(offsetof(JW_MultiPageCorners, Count) == 720);

#endif
