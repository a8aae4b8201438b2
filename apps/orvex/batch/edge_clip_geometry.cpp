// The batch edge clipping window's geometry.
#include "batch/edge_clip_geometry.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "batch/cut_geometry.h"

namespace {

// Translates the margin fields of a left and a right book page into cut rectangles and back, pairs
// the ticked files into books and places the two previews. MarginsToRect and RectToMargins are the
// core, and the slider functions add the preview scale through the cut geometry. A field's meaning
// comes from its control name, so the names must be set before either direction is used. The outer
// fields hold the distance from the spine edge to the cut, while the others hold margins to
// remove.
constexpr std::size_t kMarginCount = 4;
constexpr char16_t kNoCut[] = u"--";
constexpr char16_t kLeftOuter[] = u"EditL_Left";
constexpr char16_t kRightOuter[] = u"EditR_Right";

enum class MarginSide {
  kLeft,
  kRight,
  kTop,
  kBottom,
  kNone
};

// The side is the part of the control name after its first "_".
MarginSide SideOf(const std::u16string& name) {
  const std::size_t underscore = name.find(u'_');
  const std::u16string side = underscore == std::u16string::npos ? std::u16string() : name.substr(underscore + 1);
  if (side == u"Left") return MarginSide::kLeft;
  if (side == u"Right") return MarginSide::kRight;
  if (side == u"Top") return MarginSide::kTop;
  if (side == u"Bottom") return MarginSide::kBottom;
  // Both conversion loops pass over a field with such a name and leave its side or text as it was.
  return MarginSide::kNone;
}

std::u16string NumberText(long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::vector<MarginField> Fields(const char16_t* outerName, const char16_t* spineName, const std::u16string& outer,
                                const std::u16string& spine, const std::u16string& top, const std::u16string& bottom) {
  return {{outerName, outer}, {spineName, spine}, {u"EditVerCut_Top", top}, {u"EditVerCut_Bottom", bottom}};
}

}  // namespace

std::vector<MarginField> LeftMarginFields(const std::u16string& outer, const std::u16string& spine,
                                          const std::u16string& top, const std::u16string& bottom) {
  return Fields(kLeftOuter, u"EditL_Right", outer, spine, top, bottom);
}

std::vector<MarginField> RightMarginFields(const std::u16string& outer, const std::u16string& spine,
                                           const std::u16string& top, const std::u16string& bottom) {
  return Fields(kRightOuter, u"EditR_Left", outer, spine, top, bottom);
}

RECT MarginsToRect(const RECT& image, const std::vector<MarginField>& edits) {
  // With too few fields, the caller gets an empty rectangle, not the whole image.
  RECT cut{0, 0, 0, 0};
  if (edits.size() < kMarginCount) return cut;
  for (std::size_t i = 0; i < kMarginCount; ++i) {
    const MarginField& edit = edits[i];
    const LONG v = LineNumber(edit.text);
    switch (SideOf(edit.name)) {
      case MarginSide::kTop: cut.top = image.top + v; break;
      case MarginSide::kBottom: cut.bottom = image.bottom - v; break;
      case MarginSide::kLeft:
        if (edit.name == kLeftOuter) {
          // The number is the width kept from the spine: on a page 1000 wide, "900" puts the left
          // side at 100. "--" needs its own case because it reads as 0, which would leave nothing
          // of the page.
          cut.left = edit.text == kNoCut ? image.left : image.right - v;
        } else {
          cut.left = image.left + v;
        }
        break;
      case MarginSide::kRight:
        if (edit.name == kRightOuter) {
          // For a page starting at 0 the kept width is also the position of the right side; a
          // number beyond the page stops at its edge.
          cut.right = edit.text == kNoCut ? image.right : std::min(v, image.right);
        } else {
          cut.right = image.right - v;
        }
        break;
      case MarginSide::kNone: break;
    }
  }
  // Margins that cross each other, or an outer number of 0, end as the empty rectangle here.
  return IntersectRects(cut, image);
}

// Reverses MarginsToRect using the names already in edits, and changes the texts alone.
void RectToMargins(const RECT& image, const RECT& cut, std::vector<MarginField>& edits) {
  if (edits.size() < kMarginCount) return;
  for (std::size_t i = 0; i < kMarginCount; ++i) {
    MarginField& edit = edits[i];
    switch (SideOf(edit.name)) {
      case MarginSide::kTop: edit.text = NumberText(cut.top - image.top); break;
      case MarginSide::kBottom: edit.text = NumberText(image.bottom - cut.bottom); break;
      case MarginSide::kLeft: {
        const LONG m = cut.left - image.left;
        if (edit.name == kLeftOuter) {
          // An outer side on the image edge is written as "--"; a left side at 100 of 1000 is
          // written as "900", the kept width.
          edit.text = m != 0 ? NumberText(image.right - cut.left) : kNoCut;
        } else {
          edit.text = NumberText(m);
        }
        break;
      }
      case MarginSide::kRight: {
        const LONG m = image.right - cut.right;
        if (edit.name == kRightOuter) {
          edit.text = m != 0 ? NumberText(cut.right) : kNoCut;
        } else {
          edit.text = NumberText(m);
        }
        break;
      }
      case MarginSide::kNone: break;
    }
  }
}

RECT MarginsToSliderRect(const RECT& image, const std::vector<MarginField>& edits, const RECT& area, float scale) {
  return ImageRectToPreviewRect(image, MarginsToRect(image, edits), area, scale);
}

RECT SliderRectToImageRect(const RECT& slider, const RECT& area, const RECT& image, float scale) {
  // Without a usable scale the page counts as uncut; the function called below would return an
  // empty rectangle instead.
  if (std::fabs(scale) < 0.000001f) return image;
  return PreviewRectToImageRect(slider, area, scale, SIZE{image.right - image.left, image.bottom - image.top});
}

std::u16string CutSizeText(const RECT& cut) {
  const LONG width = cut.right - cut.left;
  const LONG height = cut.bottom - cut.top;
  // Matches the single-pixel page that the cutting code writes for an accepted empty cut.
  if (width <= 0 || height <= 0) return u"1*1";
  return NumberText(width) + u'*' + NumberText(height);
}

// Matches files whose names differ only in a final capital L or R: "12L.jpg" waits under "12"
// until "12R.jpg" arrives, and the left page goes first whichever was ticked first. Folder and
// extension play no part in the match. Pages without a partner are left out.
std::vector<BookPage> PairBookPages(const std::vector<int>& ticked,
                                    const std::function<std::u16string(int index)>& displayedPath) {
  struct Waiting {
    int index;
    std::u16string path;
    char16_t letter;
  };
  std::map<std::u16string, Waiting> waiting;
  std::vector<BookPage> pairs;
  for (const int index : ticked) {
    const std::u16string path = displayedPath(index);
    const std::size_t slash = path.find_last_of(u"/\\");
    std::u16string title = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = title.rfind(u'.');
    if (dot != std::u16string::npos) title.resize(dot);
    if (title.empty() || (title.back() != u'L' && title.back() != u'R')) continue;
    const char16_t letter = title.back();
    title.pop_back();
    const auto found = waiting.find(title);
    if (found == waiting.end()) {
      waiting.emplace(title, Waiting{index, path, letter});
      continue;
    }
    const Waiting& other = found->second;
    // A second page with the same letter is dropped, so the first one ticked keeps the title.
    if (other.letter == letter) continue;
    if (letter == u'L') {
      // The waiting entry stays after a match, so a further file with the opposite letter forms
      // another pair with the same page.
      pairs.push_back(BookPage{path, index, other.path, other.index});
    } else {
      pairs.push_back(BookPage{other.path, other.index, path, index});
    }
  }
  return pairs;
}

// One scale for all pages keeps their sizes comparable on screen. In a 500 × 700 panel, pages of
// 1000 × 1400 and 800 × 1000 fit at 0.5 and 0.625, so both use 0.5. Starting from 1 means small
// pages are not enlarged.
float CommonDisplayScale(const std::vector<SIZE>& pageSizes, SIZE panel) {
  float scale = 1.0f;
  for (const SIZE& page : pageSizes) {
    // Skips a page without a size, which would otherwise divide by zero.
    if (page.cx <= 0 || page.cy <= 0) continue;
    const float fit = std::min(static_cast<float>(panel.cx) / static_cast<float>(page.cx),
                               static_cast<float>(panel.cy) / static_cast<float>(page.cy));
    scale = std::min(scale, fit);
  }
  return scale;
}

// Sets the page against the panel's right side, where it meets the right page. panel.right and
// panel.bottom are used as width and height: for panel (10, 20, 400, 600) and a page shown at 300
// × 500, the middle is 320 and the place is (110, 70, 410, 570).
RECT LeftPreviewPlace(const RECT& panel, SIZE shown) {
  const LONG middle = panel.top + panel.bottom / 2;
  return RECT{panel.left + panel.right - shown.cx, middle - shown.cy / 2, panel.left + panel.right,
              middle + shown.cy / 2};
}

// Mirrors LeftPreviewPlace with the page against the panel's left side. Half the height is taken
// twice, so an odd height of 501 gives a place 500 high.
RECT RightPreviewPlace(const RECT& panel, SIZE shown) {
  const LONG middle = panel.top + panel.bottom / 2;
  return RECT{panel.left, middle - shown.cy / 2, panel.left + shown.cx, middle + shown.cy / 2};
}
