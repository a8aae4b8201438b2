// Encoding an operation's output files, then writing them all under temporary names before any rename.
#include "outputs.h"

#include "failure.h"
#include "image_files.h"
#include "page_cleanup.h"

#include <opencv2/core/utility.hpp>

#include <future>
#include <win/replacing_file.h>

namespace jwapp {
namespace {

struct EncodedOutput {
  std::string path;
  std::vector<uchar> bytes;
};

EncodedOutput encode_output(const Output& output, int quality) {
  return {output.path, encode_image(output.path, output.image, quality, output.format)};
}

// Every file is written under its temporary name before any is renamed into place, so a
// failure leaves every file that was there before as it was.
void store_outputs(const std::vector<EncodedOutput>& outputs) {
  win::ReplacingGroup group;
  for (const EncodedOutput& output : outputs) {
    win::ReplacingFile& file = group.add(output.path);
    if (!file.create() || !file.write_all(output.bytes.data(), output.bytes.size()))
      throw Failure(JW_ERR_WRITE, "cannot write " + output.path);
  }
  if (!group.commit()) throw Failure(JW_ERR_WRITE, "cannot put the outputs into place");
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
