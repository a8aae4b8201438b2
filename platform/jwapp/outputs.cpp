// Encoding an operation's output files, then writing them all under temporary names before any rename.
#include "outputs.h"

#include "failure.h"
#include "image_files.h"
#include "page_cleanup.h"
#include "side_by_side.h"

#include <functional>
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

void write_temporary(win::ReplacingFile& file, const EncodedOutput& output) {
  if (!file.create() || !file.write_all(output.bytes.data(), output.bytes.size()))
    throw Failure(JW_ERR_WRITE, "cannot write " + output.path);
}

void commit(win::ReplacingGroup& group) {
  if (!group.commit()) throw Failure(JW_ERR_WRITE, "cannot put the outputs into place");
}

// Every file is written under its temporary name before any is renamed into place, so a
// failure leaves every file that was there before as it was.
void store_outputs(const std::vector<EncodedOutput>& outputs) {
  win::ReplacingGroup group;
  for (const EncodedOutput& output : outputs) write_temporary(group.add(output.path), output);
  commit(group);
}

}  // namespace

void write_outputs(const std::vector<Output>& outputs, int quality) {
  std::vector<EncodedOutput> encoded(outputs.size());
  // Each encoder is single-threaded: camera-sized pages take tens of milliseconds apiece.
  std::vector<std::function<void()>> encoders;
  for (std::size_t i = 0; i < outputs.size(); ++i)
    encoders.push_back([&, i] { encoded[i] = encode_output(outputs[i], quality); });
  side_by_side(encoders);
  store_outputs(encoded);
}

void write_base_and_finished(const std::string& base, const std::string& target, const cv::Mat& page,
                             const IMG_PROCESS_PARAM& param, cv::Mat spare) {
  write_bases_and_finished({{base, target, page, std::move(spare)}}, param);
}

void write_bases_and_finished(std::vector<BaseAndTarget> pages, const IMG_PROCESS_PARAM& param) {
  const int quality = jpeg_quality(&param);
  win::ReplacingGroup group;
  std::vector<win::ReplacingFile*> bases, targets;
  for (const BaseAndTarget& page : pages) bases.push_back(&group.add(page.base));
  for (const BaseAndTarget& page : pages) targets.push_back(&group.add(page.target));
  // Each encoder is single-threaded; the pages are finished with OpenCV's threads meanwhile.
  // Each file is written as soon as it is encoded, so that a base is on its way to the disk
  // while its target is still being made.
  std::vector<std::future<void>> written;
  for (std::size_t i = 0; i < pages.size(); ++i)
    written.push_back(std::async(std::launch::async, [&page = pages[i], &file = *bases[i], quality] {
      write_temporary(file, encode_output({page.base, page.page}, quality));
    }));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    cv::Mat finished = finish_page(pages[i].page, param, std::move(pages[i].spare));
    written.push_back(std::async(std::launch::async, [&page = pages[i], &file = *targets[i], finished, quality] {
      write_temporary(file, encode_output({page.target, finished}, quality));
    }));
  }
  for (auto& file : written) file.get();
  commit(group);
}

}  // namespace jwapp
