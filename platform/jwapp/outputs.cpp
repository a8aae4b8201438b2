#include "outputs.h"

#include "image_files.h"
#include "page_cleanup.h"

#include <opencv2/core/utility.hpp>

#include <filesystem>
#include <future>

namespace jwapp {
namespace {

struct EncodedOutput {
  std::string path;
  std::vector<uchar> bytes;
};

EncodedOutput encode_output(const Output& output, int quality) {
  return {output.path, encode_image(output.path, output.image, quality, output.format)};
}

void store_outputs(const std::vector<EncodedOutput>& outputs) {
  std::vector<std::string> written;
  try {
    for (const EncodedOutput& output : outputs) {
      store_file(output.path, output.bytes);
      written.push_back(output.path);
    }
  } catch (...) {
    std::error_code ignored;
    for (const std::string& path : written) std::filesystem::remove(path, ignored);
    throw;
  }
}

}  // namespace

void write_outputs(const std::vector<Output>& outputs, int quality) {
  std::vector<EncodedOutput> encoded(outputs.size());
  std::vector<std::exception_ptr> failures(outputs.size());
  // Each encoder is single-threaded: camera-sized pages take tens of milliseconds apiece.
  cv::parallel_for_(cv::Range(0, int(outputs.size())), [&](const cv::Range& range) {
    for (int i = range.start; i < range.end; ++i) try {
        encoded[i] = encode_output(outputs[i], quality);
      } catch (...) {
        failures[i] = std::current_exception();
      }
  });
  for (const auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
  store_outputs(encoded);
}

void write_base_and_finished(const std::string& base, const std::string& target, const cv::Mat& page,
                             const IMG_PROCESS_PARAM& param, cv::Mat spare) {
  const int quality = jpeg_quality(&param);
  auto encoded_base = std::async(std::launch::async, [&] { return encode_output({base, page}, quality); });
  EncodedOutput encoded_target = encode_output({target, finish_page(page, param, std::move(spare))}, quality);
  store_outputs({encoded_base.get(), std::move(encoded_target)});
}

}  // namespace jwapp
