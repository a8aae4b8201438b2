// LibTIL: raw image conversion, scaling, rotation, clipping and thresholding,
// image files, documents and path lists.
//
// Raw image convention (til_dib_format): an image crosses the interface as a
// format code, a width and a height (both at least 1) and a pointer to its
// pixel rows, stored top-down, each row padded to a multiple of 4 bytes:
//   stride = ((width * bits per pixel + 31) / 32) * 4, image bytes = height * stride.
// Every image buffer handed out is a TUL_Alloc block (zero-filled) that the
// receiver frees with TUL_Free. Wide text is UTF-16.
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#define TIL_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef enum til_dib_format {
  TIL_DIB_RGB = 0,   // 24 bits: R, G, B
  TIL_DIB_RGBA = 1,  // 32 bits: R, G, B, A
  TIL_DIB_ARGB = 2,  // 32 bits: A, R, G, B
  TIL_DIB_BGR = 3,   // 24 bits: B, G, R
  TIL_DIB_BGRA = 4,  // 32 bits: B, G, R, A
  TIL_DIB_ABGR = 5,  // 32 bits: A, B, G, R
  TIL_DIB_GRAY = 6,  // 8 bits of luminance
  TIL_DIB_BW = 7     // 1 bit; leftmost pixel in the most significant bit; set bit is white
} til_dib_format;

typedef enum til_error {
  TIL_ERROR_NONE = 0,
  TIL_ERROR_INVALID_HANDLE = 1,
  TIL_ERROR_INVALID_SIZE = 2,
  TIL_ERROR_INVALID_QUALITY = 3,
  TIL_ERROR_NULL_POINTER = 4,
  TIL_ERROR_INVALID_DIB_FORMAT = 5,
  TIL_ERROR_UNKNOWN_IMAGE_FORMAT = 6,
  TIL_ERROR_NO_IMAGE_FILE = 7,
  TIL_ERROR_NO_BARCODE = 8,
  TIL_ERROR_OUT_OF_MEMORY = 9,
  TIL_ERROR_UNICODE_TO_UTF8 = 10,
  TIL_ERROR_UTF8_TO_UNICODE = 11,
  TIL_ERROR_OTSU_THRESHOLD = 12,
  TIL_ERROR_RGB_TO_YCBCR = 13,
  TIL_ERROR_BGR_TO_YCBCR = 14,
  TIL_ERROR_YCBCR422_TO_RGB = 15,
  TIL_ERROR_YCBCR422_TO_BGR = 16,
  TIL_ERROR_RGBA_TO_RGB = 17,
  TIL_ERROR_GRAY_TO_RGB = 18,
  TIL_ERROR_RGB_TO_GRAY = 19,
  TIL_ERROR_RESIZE_GET_SIZE = 20,
  TIL_ERROR_RESIZE_LINEAR_INIT = 21,
  TIL_ERROR_RESIZE_GET_BUFFER_SIZE = 22,
  TIL_ERROR_RESIZE_LINEAR_RGBA = 23,
  TIL_ERROR_RESIZE_ANTIALIASING_INIT = 24,
  TIL_ERROR_RESIZE_ANTIALIASING_RGBA = 25,
  TIL_ERROR_RESIZE_LINEAR_RGB = 26,
  TIL_ERROR_RESIZE_ANTIALIASING_RGB = 27,
  TIL_ERROR_RESIZE_LINEAR_GRAY = 28,
  TIL_ERROR_RESIZE_ANTIALIASING_GRAY = 29,
  TIL_ERROR_CREATE_JPEG_FILE = 30,
  TIL_ERROR_WRITE_JPEG_DATA = 31,
  TIL_ERROR_CREATE_COMPLETION_PORT = 32,
  TIL_ERROR_CREATE_THREAD = 33,
  TIL_ERROR_DELIVER_PACKETS = 34,
  TIL_ERROR_LOAD_IPP = 35,
  TIL_ERROR_IPP_FUNCTION_ADDRESS = 36,
  TIL_ERROR_ALLOC_SWS_CONTEXT = 37,
  TIL_ERROR_SWS_SCALE = 38,
  TIL_ERROR_JPEG_DECOMPRESSOR = 39,
  TIL_ERROR_JPEG_HEADER = 40,
  TIL_ERROR_JPEG_DECODE = 41,
  TIL_ERROR_JPEG_COMPRESSOR = 42,
  TIL_ERROR_JPEG_COMPRESS = 43,
  TIL_ERROR_LOAD_TIFF = 44,
  TIL_ERROR_TIFF_SIZE_EXCEEDED = 45,
  TIL_ERROR_TIFF_OPERATION = 46,
  TIL_ERROR_LOAD_IMAGE_FILE = 47,
  TIL_ERROR_ALLOCATE_MEMORY = 48,
  TIL_ERROR_SAVE_BMP_PNG = 49,
  TIL_ERROR_PDF_CONTEXT = 50,
  TIL_ERROR_PDF_NEW_DOCUMENT = 51,
  TIL_ERROR_PDF_MALLOC = 52,
  TIL_ERROR_PDF_NEW_BUFFER = 53,
  TIL_ERROR_PDF_NEW_IMAGE = 54,
  TIL_ERROR_PDF_NEW_PAGE = 55,
  TIL_ERROR_PDF_NEW_DEVICE = 56,
  TIL_ERROR_PDF_PLOT_IMAGE = 57,
  TIL_ERROR_PDF_ADD_PAGE = 58,
  TIL_ERROR_PDF_SAVE = 59,
  TIL_ERROR_PDF_OPEN = 60,
  TIL_ERROR_PDF_GET_PAGE = 61,
  TIL_ERROR_PDF_NO_PAGE = 62,
  TIL_ERROR_PDF_PAGE_INDEX = 63,
  TIL_ERROR_PDF_LOAD_PAGE = 64,
  TIL_ERROR_PDF_NEW_PIXMAP = 65,
  TIL_ERROR_PDF_DRAW_DEVICE = 66,
  TIL_ERROR_PDF_RUN_PAGE = 67,
  TIL_ERROR_ZBAR_SCANNER = 68,
  TIL_ERROR_ZBAR_CONFIG = 69,
  TIL_ERROR_ZBAR_IMAGE = 70,
  TIL_ERROR_ROTATE_ANGLE = 71,
  TIL_ERROR_PDF_NEED_PASSWORD = 72,
  TIL_ERROR_HPDF_NEW = 73,
  TIL_ERROR_HPDF_COMPRESSION = 74,
  TIL_ERROR_HPDF_PAGE_MODE = 75,
  TIL_ERROR_HPDF_SAVE = 76,
  TIL_ERROR_UNICODE_TO_ANSI = 77,
  TIL_ERROR_COLOR_CONVERSION = 78,
  TIL_ERROR_RESIZE = 79,
  TIL_ERROR_MEMORY_STREAM = 80,
  TIL_ERROR_PDFA_MODE = 81,
  TIL_ERROR_PDF_NEW_DICT = 82,
  TIL_ERROR_THRESHOLD_BINARY = 83,
  // Why the picture reader of til_files.h refused a file.
  TIL_ERROR_NOT_REGULAR_FILE = 84,
  TIL_ERROR_PICTURE_TOO_LARGE = 85,
  TIL_ERROR_PICTURE_CUT_SHORT = 86
} til_error;

// The library handle: created in mode -1, moved to 0 (generic back end) or
// 1 (accelerated back end) by TIL_Startup.
typedef struct TIL_CONTEXT* TIL_HANDLE;

TIL_API TIL_HANDLE TIL_Create(void);
TIL_API int TIL_Startup(TIL_HANDLE handle);
TIL_API int TIL_GetAccMode(TIL_HANDLE handle);
TIL_API int TIL_Cleanup(TIL_HANDLE handle);
TIL_API int TIL_Delete(TIL_HANDLE handle);
// The constant English text of a til_error code, or NULL for a code the table lacks.
TIL_API const char16_t* TIL_GetErrorStr(int32_t code);

// Pixel-format conversions. Outputs are new buffers returned through dst.
// planes and strides of TIL_DIB_To_NV12 are two-element arrays: 0 luma, 1 interleaved chroma.
TIL_API int TIL_DIB_To_NV12(TIL_HANDLE handle, int format, int width, int height, const unsigned char* src,
                            unsigned char* const* planes, const int* strides);
// YUY2 rows are exactly width * 2 bytes apart; format is TIL_DIB_RGB or TIL_DIB_BGR.
TIL_API int TIL_YUY2_To_DIB(TIL_HANDLE handle, int width, int height, const unsigned char* yuy2, int format,
                            unsigned char** dst);
TIL_API int TIL_RGBA_To_RGB(TIL_HANDLE handle, int width, int height, int srcStride, const unsigned char* src,
                            unsigned char** dst);
TIL_API int TIL_BGRA_To_BGR(TIL_HANDLE handle, int width, int height, int srcStride, const unsigned char* src,
                            unsigned char** dst);
TIL_API int TIL_GRAYA_To_GRAY(TIL_HANDLE handle, int width, int height, int srcStride, const unsigned char* src,
                              unsigned char** dst);
TIL_API int TIL_RGB_To_BGR(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_BGR_To_RGB(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_RGB_To_RGBA(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_BGR_To_BGRA(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_RGBA_To_BGRA(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_BGRA_To_ARGB(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_BGR_To_GRAY(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_RGB_To_GRAY(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_GRAY_To_RGB(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_GRAY_To_BGR(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_BW_To_GRAY(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_BW_To_RGB(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_BW_To_BGR(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_GRAY_To_BW(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_BGR_To_BW(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);
TIL_API int TIL_RGB_To_BW(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst);

// Scaling to exactly dstWidth x dstHeight (the aspect ratio is not kept).
TIL_API int TIL_RGB_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                          int dstHeight, unsigned char** dst);
TIL_API int TIL_BGR_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                          int dstHeight, unsigned char** dst);
TIL_API int TIL_RGBA_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                           int dstHeight, unsigned char** dst);
TIL_API int TIL_BGRA_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                           int dstHeight, unsigned char** dst);
TIL_API int TIL_GRAY_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                           int dstHeight, unsigned char** dst);
TIL_API int TIL_RGB_AA_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                             int dstHeight, unsigned char** dst);
TIL_API int TIL_BGR_AA_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                             int dstHeight, unsigned char** dst);
TIL_API int TIL_GRAY_AA_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                              int dstHeight, unsigned char** dst);
TIL_API int TIL_BW_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                         int dstHeight, unsigned char** dst);

// Quarter turns: angle 0, 90, 180, 270, -90, -180 or -270 (90 is clockwise).
TIL_API int TIL_DIB_ROTATE(TIL_HANDLE handle, int format, int width, int height, const unsigned char* src, int angle,
                           int32_t* outWidth, int32_t* outHeight, unsigned char** dst);
// In place on a GRAY image: pixels above threshold become 255, the others 0.
TIL_API int TIL_GRAY_Thresh_Binary(TIL_HANDLE handle, int32_t threshold, int width, int height, unsigned char* data);
// bitsPerPixel is 1, 8, 24 or 32; the rectangle must lie wholly inside the image.
TIL_API int TIL_DIB_CLIP(TIL_HANDLE handle, int bitsPerPixel, int width, int height, const unsigned char* src, int x,
                         int y, int clipWidth, int clipHeight, unsigned char** dst);
// format is TIL_DIB_RGB, TIL_DIB_BGR or TIL_DIB_GRAY; a source larger than the room
// right of and below (x, y) is scaled to fill exactly that room.
TIL_API int TIL_DIB_PASTE(TIL_HANDLE handle, int format, int dstWidth, int dstHeight, unsigned char* dstImage, int x,
                          int y, int srcWidth, int srcHeight, const unsigned char* src);

// Path lists: ordered copies of UTF-16 paths. TIL_HLIST (JPEG lists) shares the type.
typedef struct TIL_POINTER_LIST TIL_LIST;
typedef struct TIL_POINTER_LIST TIL_HLIST;

TIL_API TIL_LIST* TIL_List_Create(void);
TIL_API TIL_HLIST* TIL_HList_Create(void);
TIL_API int TIL_List_Add(TIL_LIST* list, const char16_t* path);
TIL_API int TIL_List_Count(TIL_LIST* list, int* count);
TIL_API int TIL_List_Clear(TIL_LIST* list);
TIL_API int TIL_List_Delete(TIL_LIST* list);

#ifdef __cplusplus
}
#endif

#include <til/til_files.h>
