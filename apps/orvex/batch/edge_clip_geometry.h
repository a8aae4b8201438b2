// The batch edge clipping window's geometry: the six margin edits and the cut rectangle they give,
// the conversions between image pixels and the sliders' coordinates, the pairing of "L" and "R"
// pages, the common display scale and the previews' places beside the spine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <win/types.h>

// One margin edit: its control name ("EditL_Left", "EditL_Right", "EditR_Left", "EditR_Right",
// "EditVerCut_Top", "EditVerCut_Bottom") and its text, a whole number of image pixels or "--".
struct MarginField {
  std::u16string name;
  std::u16string text;
};

// The left page's edits: outer, spine, top, bottom.
std::vector<MarginField> LeftMarginFields(const std::u16string& outer, const std::u16string& spine,
                                          const std::u16string& top, const std::u16string& bottom);
// The right page's edits: outer, spine, top, bottom.
std::vector<MarginField> RightMarginFields(const std::u16string& outer, const std::u16string& spine,
                                           const std::u16string& top, const std::u16string& bottom);

// The cut rectangle the first four edits give on image, within image; (0, 0, 0, 0) when it leaves
// nothing or with fewer than four edits. The outer edits count the width kept from the spine.
RECT MarginsToRect(const RECT& image, const std::vector<MarginField>& edits);
// The texts of the four edits that give cut on image; an uncut outer edge reads "--".
void RectToMargins(const RECT& image, const RECT& cut, std::vector<MarginField>& edits);

// The edits' cut on the sliders, whose image area is area at scale; (0, 0, 0, 0) when it would
// leave the area.
RECT MarginsToSliderRect(const RECT& image, const std::vector<MarginField>& edits, const RECT& area, float scale);
// A slider rectangle in image pixels within image; the whole image for the whole area or a scale of
// about 0.
RECT SliderRectToImageRect(const RECT& slider, const RECT& area, const RECT& image, float scale);

// "%d*%d" of the rectangle's size, "1*1" when it has no width or no height (the cut writes a pixel).
std::u16string CutSizeText(const RECT& cut);

// One book page: the displayed files of its two halves and their page indexes.
struct BookPage {
  std::u16string leftPath;
  int left = -1;
  std::u16string rightPath;
  int right = -1;
};

// Pairs the ticked pages whose file titles end in "L" and "R" with the same stem, in the order the
// pairs complete; the waiting page stays, so a later page of the other letter pairs with it again.
// Two pages of the same letter make no pair.
std::vector<BookPage> PairBookPages(const std::vector<int>& ticked,
                                    const std::function<std::u16string(int index)>& displayedPath);

// The one reduction that fits every page of every pair into panel, never above 1.
float CommonDisplayScale(const std::vector<SIZE>& pageSizes, SIZE panel);

// The previews meet at the spine: the left one at the left panel's right edge, the right one at
// the right panel's left edge, both centred vertically. panel is (left, top, width, height).
RECT LeftPreviewPlace(const RECT& panel, SIZE shown);
RECT RightPreviewPlace(const RECT& panel, SIZE shown);
