// Camera samples to 24-bit BGR pictures and BGR pictures to JPEG. The pictures made here have
// rows of exactly width x 3 bytes, top-down, in a malloc block the caller frees.
#pragma once

#include <cstdint>

uint8_t ClampByte(int v);

int TJPF_YUY2_TO_BGR24(int width, int height, const uint8_t* yuy2, uint8_t** out);
// Both read bottom-up pictures (rows of width x 4 or width x 3 bytes) and write them top-down.
int TJPF_RGB32_TO_BGR24(int width, int height, const uint8_t* rgb32, uint8_t** out);
int TJPF_RGB24_TO_BGR24(int width, int height, const uint8_t* rgb24, uint8_t** out);

// Quality 70, 4:4:4; *jpeg is a malloc block of *size bytes.
int TJPF_BGR24_TO_JPEG(int width, int height, const uint8_t* bgr, unsigned long* size, uint8_t** jpeg);

// A block of tight BGR24 rows widened in place to rows padded to 4 bytes, the layout the drawing
// layer and the encoder read; NULL, with the block freed, when it cannot grow.
uint8_t* pad_bgr24_rows(uint8_t* tight, int width, int height);
