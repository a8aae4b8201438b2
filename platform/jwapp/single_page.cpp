#include "single_page.h"

#include "failure.h"
#include "page_detect.h"
#include "side_by_side.h"
#include "spread_edges.h"
#include "spread_page.h"

namespace jwapp {

PageLooks look_at_page(const cv::Mat& picture, const cv::Mat& half) {
  PageLooks looks;
  looks.glance_copy = text_glance_copy(picture, half);
  // The paper's edges are looked for in the book's copy halved further: it is made once for both.
  const cv::Mat book_copy = book_working_copy(picture, looks.glance_copy);
  side_by_side({[&] { looks.quad = find_page(picture, book_copy); },
                [&] { looks.glance = glance_at_text(picture, looks.glance_copy); },
                [&] { looks.book = find_spread_edges(picture, book_copy); }});
  return looks;
}

SinglePage single_page(const cv::Mat& picture, const cv::Mat& half, const PageLooks& looks, const std::string& source) {
  // Neither paper with edges nor print: nothing the closer looks below could make a page of.
  if (!looks.quad && !looks.glance) throw Failure(JW_ERR_NOT_FOUND, "no page in " + source);
  std::optional<Quad> quad = looks.quad;
  // On a book, the page that fills most of the picture and nothing across the gutter: an
  // outline taking in both pages is none.
  const std::optional<PageSide> book_side = side_of_spread(picture.size(), looks.book, looks.glance);
  if (book_side && quad && crosses_gutter(*quad, *book_side)) quad.reset();
  // A page shot with a strip of the facing page, which the frame cuts: the paper runs on across
  // the gutter, where only the print shows the page ending.
  std::optional<PageSide> side = book_side;
  if (!side && looks.glance && looks.glance->facing_gutter) {
    side = looks.glance->facing_gutter;
    if (quad) quad = cut_at_gutter(*quad, *side);
    if (quad && !is_usable_quad(*quad)) quad.reset();
  }
  if (quad && looks.glance && glance_settles(*quad, *looks.glance)) return {cut_within_edges(picture, *quad), *quad};
  if (auto spread = book_side ? page_of_spread(picture, *looks.book, *book_side) : std::nullopt)
    return {std::move(spread->page), spread->outline, true};
  if (auto verdict = flatten_where_edges_fail(picture, quad, half, side); verdict.curled)
    return {std::move(verdict.curled->page), verdict.curled->outline};
  else if (quad && verdict.outline_holds_text)
    return {cut_within_edges(picture, *quad), *quad};
  throw Failure(JW_ERR_NOT_FOUND, (quad ? "only a piece of the page found in " : "no page in ") + source);
}

}  // namespace jwapp
