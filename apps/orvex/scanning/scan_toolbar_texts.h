// The scan window's labels that take the width of their translated texts.
#pragma once

namespace dui {
class CPaintManagerUI;
}

// Sizes the colour-mode and scan-style captions, the page-turn capture switch and the beep switch to
// their texts, measured in the fonts they are drawn in.
void FitScanToolbarTexts(dui::CPaintManagerUI& manager);
