// The print dialog's papers: the table of standard sizes, custom sizes and the page in pixels.
#pragma once

#include <win/types.h>

#include <optional>
#include <string>

#include <QPageSize>

// The printer paper code of a size without a code of its own.
inline constexpr int kCustomPaperCode = 256;
// Custom paper sides are held to this range of millimetres.
inline constexpr int kCustomPaperMin = 100;
inline constexpr int kCustomPaperMax = 500;

struct PrintPaper {
  int code = 9;
  int widthMm = 210;  // in the chosen orientation
  int heightMm = 297;
};

// The row of the paper table for a combo entry (its first two characters, or the whole text for
// the Letter and Legal rows), sized for the orientation; none for an unknown entry.
std::optional<PrintPaper> LookUpPaper(const std::u16string& entry, bool landscape);

// A custom side limited to 100 ... 500 mm.
int LimitCustomPaperSide(int millimetres);

// Custom paper of two sides: in portrait the width is the smaller, in landscape the larger.
SIZE CustomPaperSize(int width, int height, bool landscape);

// Millimetres at the resolution in pixels, truncated.
int PaperPixels(int millimetres, int dpi);

// The page size a printer is given for the paper (sides in either orientation): the ISO A and B
// sizes, Letter and Legal by their own ids, any other size as a custom one.
QPageSize PageSizeOfPaper(int code, int widthMm, int heightMm);
