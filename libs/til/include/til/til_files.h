// LibTIL files: JPEG, BMP and PNG codecs, TIFF pages, PDF and PDF/A documents,
// page rendering, the any-document loader, batch document jobs and JPEG lists.
// Included from til.h; paths are UTF-16 and reach the file system as UTF-8.
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// File type codes reported by the loaders: 0 BMP, 2 JPEG, 13 PNG, 18 TIFF, -1 unknown.
// JPEG colour spaces reported by TIL_JPEG_EXIF: 0 RGB, 1 YCbCr, 2 gray, 3 CMYK, 4 YCCK.
// dpi arguments and outputs are dots per inch; dpi outputs are two ints, horizontal first.
// Every loader decodes at most 2^28 pixels (268,435,456: far above a 4608 x 3456 camera
// frame or a 300 dpi page), checked on the header before anything is allocated; a larger
// picture, an uncompressed one whose rows are not all in the file, or a JPEG whose data
// ends before its picture does (what follows a JPEG's end marker is not read), is the
// loader's read error. Paths must name regular files: a folder, FIFO, socket or device
// gives the function's file error at once. A 1- or 8-bit palette picture loads as what its
// palette shows: its gray levels (format 6, or 7 for exactly black and white) or its
// colours (the loader's 24-bit format).

TIL_API int TIL_DIB_To_JPEG(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels, int quality,
                            int dpiX, int dpiY, unsigned char** jpeg, int* jpegLength);
TIL_API int TIL_DIB_To_JPEG_EX(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels,
                               const char16_t* path, int quality, int dpiX, int dpiY);
TIL_API int TIL_JPEG_To_DIB(TIL_HANDLE handle, const unsigned char* jpeg, int length, int fmt, int* width, int* height,
                            unsigned char** pixels);
TIL_API int TIL_JPEG_EXIF(TIL_HANDLE handle, const unsigned char* jpeg, int length, int* width, int* height, int* dpiX,
                          int* dpiY, int* colourSpace);
TIL_API int TIL_DIB_To_BMP(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels,
                           const char16_t* path, int dpiX, int dpiY);
TIL_API int TIL_DIB_To_PNG(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels,
                           const char16_t* path, int dpiX, int dpiY);
TIL_API int TIL_IMAGE_To_DIB(TIL_HANDLE handle, const char16_t* path, int* fileType, int* fmt, int* width, int* height,
                             unsigned char** pixels);
TIL_API int TIL_IMAGE_To_DIB_V2(TIL_HANDLE handle, const char16_t* path, int* fileType, int* fmt, int* width,
                                int* height, int* dpi, unsigned char** pixels);
TIL_API int TIL_IMAGE_EXIF(TIL_HANDLE handle, const char16_t* path, int* fileType, int* fmt, int* width, int* height,
                           int* dpi);
TIL_API int TIL_STREAM_To_DIB(TIL_HANDLE handle, const unsigned char* data, int length, int* fileType, int* fmt,
                              int* width, int* height, int* dpi, unsigned char** pixels);
TIL_API int TIL_STREAM_EXIF(TIL_HANDLE handle, const unsigned char* data, int length, int* fileType, int* fmt,
                            int* width, int* height, int* dpi);

// The picture reader of the programs that show, change and print the user's pictures: a
// BMP, JPEG or PNG file, whatever its name says, under the loaders' rules above and the
// caller's maxSide (a picture wider or higher is refused from its header; 0 for none).
// Each refusal has its own code: 7 the file is missing or cannot be opened, 84 it is not a
// regular file, 6 not a BMP, JPEG or PNG picture, 85 larger than allowed, 86 cut short
// (only found by decoding), 47 damaged; 1, 2 and 4 as elsewhere (reduction not 1, 2, 4 or
// 8, or maxSide below 0, gives 2). fmt is 3 (BGR), 4 (BGRA) or 6 (GRAY: gray and
// black-and-white pictures), whatever the file's depth (4 or 16 bits a pixel, 16 bits a
// sample); dpi is as stored, 0 where the file gives none. reduction
// decodes a JPEG at that fraction of its size (rounded up), other pictures at their own;
// width and height are those of the pixels delivered. A JPEG is decoded as the loaders above
// decode it (FreeImage's fast transform, plain upsampling), or with flags
// TIL_PICTURE_ACCURATE as OpenCV decodes it (the accurate transform, smooth upsampling);
// other flags give 2.
#define TIL_PICTURE_ACCURATE 1
TIL_API int TIL_PICTURE_To_DIB(TIL_HANDLE handle, const char16_t* path, int maxSide, int reduction, int flags,
                               int* fileType, int* fmt, int* width, int* height, int* dpi, unsigned char** pixels);
// The same checks on the header alone, without decoding; the picture's own width and height.
TIL_API int TIL_PICTURE_EXIF(TIL_HANDLE handle, const char16_t* path, int maxSide, int* fileType, int* fmt, int* width,
                             int* height, int* dpi);

// TIFF pages. compression is the TIFF Compression tag: 1 none, 4 CCITT G4, 5 LZW, 7 JPEG.
TIL_API int TIL_DIB_To_TIFF(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels, bool append,
                            const char16_t* path, int compression, int dpiX, int dpiY, int quality);
TIL_API int TIL_TIFF_PAGE_COUNT(TIL_HANDLE handle, const char16_t* path, int* count);
// page counts from 1.
TIL_API int TIL_TIFF_To_DIB(TIL_HANDLE handle, const char16_t* path, int page, int* fmt, int* width, int* height,
                            unsigned char** pixels);

// PDF pages: each call adds one full-page image, creating the file when it does not exist.
// pdfaMode 1 to 8 picks the PDF/A part and level of a new file.
TIL_API int TIL_DIB_To_PDF(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels, int dpiX,
                           int dpiY, int quality, const char16_t* pdfPath);
TIL_API int TIL_DIB_To_PDFA(TIL_HANDLE handle, int fmt, int width, int height, const unsigned char* pixels, int dpiX,
                            int dpiY, int quality, int pdfaMode, const char16_t* pdfPath);
TIL_API int TIL_JPEG_To_PDF(TIL_HANDLE handle, const unsigned char* jpeg, int length, const char16_t* pdfPath);
TIL_API int TIL_JPEG_To_PDFA(TIL_HANDLE handle, const unsigned char* jpeg, int length, int pdfaMode,
                             const char16_t* pdfPath);
TIL_API int TIL_IMAGE_To_PDF(TIL_HANDLE handle, const char16_t* imagePath, int quality, const char16_t* pdfPath);
TIL_API int TIL_IMAGE_To_PDFA(TIL_HANDLE handle, const char16_t* imagePath, int quality, int pdfaMode,
                              const char16_t* pdfPath);
TIL_API int TIL_PDF_PAGE_COUNT(TIL_HANDLE handle, const char16_t* path, int* count);
// fmt 0, 3 or 6; dpi is held to 0..300 (0 renders at 96).
TIL_API int TIL_PDF_To_DIB(TIL_HANDLE handle, const char16_t* path, int page, int fmt, int dpi, int* width, int* height,
                           unsigned char** pixels);
// BMP, JPEG, PNG, TIFF (page, -1 the last) or PDF (page at dpi, in RGB).
TIL_API int TIL_IMAGE_To_DIB_EX(TIL_HANDLE handle, const char16_t* path, int page, int dpi, int* fmt, int* width,
                                int* height, unsigned char** pixels);

// JPEG lists (TIL_HList_Create is declared with the path lists): each item owns its data block.
typedef struct TIL_HLIST_ITEM {
  int32_t length;
  unsigned char* data;
} TIL_HLIST_ITEM;

// data must be a TUL_Alloc block; the list takes it over.
TIL_API int TIL_HList_Add(TIL_HLIST* list, int length, unsigned char* data);
TIL_API int TIL_HList_Count(TIL_HLIST* list, int* count);
TIL_API int TIL_HList_Clear(TIL_HLIST* list);
TIL_API int TIL_HList_Delete(TIL_HLIST* list);

// Batch jobs run on a thread of their own and call back on it: once per item
// (error, path, index from 1), then once more with a NULL path and the number
// of pages the output file received (0 after a cancel, which writes nothing).
// The lists stay the caller's and must stay unchanged until the job is deleted.
typedef void (*TIL_JOB_CALLBACK)(int error, const char16_t* path, int index, void* user);
typedef void (*TIL_SYNTHESIS_CALLBACK)(int error, void* user);

typedef struct TIL_PDF_JOB TIL_PDF_JOB;
typedef struct TIL_TIFF_JOB TIL_TIFF_JOB;
typedef struct TIL_HPDF_JOB TIL_HPDF_JOB;
typedef struct TIL_SYNTHESIS_JOB TIL_SYNTHESIS_JOB;

// Each returns NULL when the job could not be started. Delete stops the job,
// waits for its thread and frees it; never call it from the job's callback.
TIL_API TIL_PDF_JOB* TIL_Pdf_Create(TIL_HANDLE handle, TIL_LIST* images, const char16_t* pdfPath, int quality,
                                    TIL_JOB_CALLBACK callback, void* user);
TIL_API int TIL_Pdf_Delete(TIL_PDF_JOB* job);
TIL_API TIL_TIFF_JOB* TIL_Tiff_Create(TIL_HANDLE handle, TIL_LIST* images, bool append, const char16_t* tiffPath,
                                      int compression, int quality, TIL_JOB_CALLBACK callback, void* user);
TIL_API int TIL_Tiff_Delete(TIL_TIFF_JOB* job);
// The password opens the file; its owner password is random.
TIL_API TIL_HPDF_JOB* TIL_HPDF_Create(TIL_HLIST* jpegs, const char16_t* pdfPath, const char16_t* password,
                                      TIL_JOB_CALLBACK callback, void* user);
TIL_API int TIL_HPDF_Delete(TIL_HPDF_JOB* job);
// Image A centred in the upper half of a white canvas, B in the lower half; the
// output's extension picks JPEG ("jpg", "jpeg"), BMP ("bmp") or PNG.
TIL_API TIL_SYNTHESIS_JOB* TIL_Synthesis_Create(TIL_HANDLE handle, const char16_t* imageA, const char16_t* imageB,
                                                int canvasWidth, int canvasHeight, int dpi, const char16_t* outPath,
                                                TIL_SYNTHESIS_CALLBACK callback, void* user);
TIL_API int TIL_Synthesis_Delete(TIL_SYNTHESIS_JOB* job);

#ifdef __cplusplus
}
#endif
