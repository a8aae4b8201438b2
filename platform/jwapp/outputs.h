// Writing the files of one operation as a group: when one cannot be written, the ones
// already written are removed again so the caller never sees half a result.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <utility>
#include <vector>

namespace jwapp {

struct Output {
  std::string path;
  cv::Mat image;
  std::string format = {};  // extension of the encoding; empty: by the path's extension
};

void write_outputs(const std::vector<Output>& outputs, int quality);

}  // namespace jwapp
