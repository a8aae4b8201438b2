// The quick PDF window's page rules: paper by option text, the size label, the preview page in
// pixels, the picture's placement, the compression level and the typed page number.
#pragma once

#include <win/types.h>

#include <QString>

// Portrait millimetres of the paper option's text ("A3" ... "B5"); 0 x 0 for any other text.
SIZE QuickPdfPaperSize(const QString& text);

// The picture's size in millimetres (pixels x 25.4 / dpi, truncated); 0 x 0 without a resolution.
SIZE ImageSizeMm(SIZE pixels, int dpi);

// "%d×%d MM".
QString PaperSizeLabel(SIZE millimetres);

// 2 (fitted) on a fit-to-page device or when the picture reaches the page in either direction;
// 1 (actual size) when it is smaller in both.
int PreviewPlacementMode(bool fitToPageDevice, SIZE image, SIZE page);

// 50, 75 or 100 by the selected compression option's name; 75 for none.
int CompressionLevelOf(const QString& optionName);

// The 0-based page a typed page number means: its leading decimal digits as n, n - 1 when
// 1 <= n <= count, else -1.
int PageIndexFromText(const QString& text, int count);
