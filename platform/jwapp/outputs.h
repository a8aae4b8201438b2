// Writing the files of one operation as a group: all are replaced or none, so the caller
// never sees half a result and never loses a file it had.
#pragma once

#include <jwapp/jwapp.h>

#include <opencv2/core.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace jwapp {

struct Output {
  std::string path;
  cv::Mat image;
  std::string format = {};  // extension of the encoding; empty: by the path's extension
};

// The images are encoded side by side, then written one after the other.
void write_outputs(const std::vector<Output>& outputs, int quality);

// A page as it is (base) and finished as the parameter block asks (target); the base is
// encoded while the target is still being made. Spare: as for finish_page.
void write_base_and_finished(const std::string& base, const std::string& target, const cv::Mat& page,
                             const IMG_PROCESS_PARAM& param, cv::Mat spare);

struct BaseAndTarget {
  std::string base, target;
  cv::Mat page;
  cv::Mat spare = {};  // as for finish_page
  cv::Mat half = {};   // the page halved, when it was already: as for finish_page
};

// Several pages so, written as one group, every base before every target: each file is
// encoded and written under its temporary name as soon as its page is there, while the next
// target is still being made.
void write_bases_and_finished(std::vector<BaseAndTarget> pages, const IMG_PROCESS_PARAM& param);

// A check of page number index that may give a better page instead (level_text_lines, say).
using PageCheck = std::function<std::optional<cv::Mat>(std::size_t index, const cv::Mat& page)>;

// As write_bases_and_finished with the pages the check gives: each page is checked while it
// is encoded and finished as it is, and a page the check replaces is encoded and finished
// again after. The files are the same; the check no longer comes before the rest.
void write_checked_bases_and_finished(std::vector<BaseAndTarget> pages, const IMG_PROCESS_PARAM& param,
                                      const PageCheck& check);

}  // namespace jwapp
