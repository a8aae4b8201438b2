// Encoding an operation's output files, then writing them all under temporary names before any rename.
#include "outputs.h"

#include "failure.h"
#include "image_files.h"
#include "page_cleanup.h"
#include "side_by_side.h"

#include <algorithm>
#include <exception>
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

namespace {

struct Members {
  std::vector<win::ReplacingFile*> bases, targets;
};

// Every base before every target.
Members members_for(win::ReplacingGroup& group, const std::vector<BaseAndTarget>& pages) {
  Members members;
  for (const BaseAndTarget& page : pages) members.bases.push_back(&group.add(page.base));
  for (const BaseAndTarget& page : pages) members.targets.push_back(&group.add(page.target));
  return members;
}

// Each page's base and finished target under their temporary names.
void write_pages(std::vector<BaseAndTarget>& pages, const Members& files, const IMG_PROCESS_PARAM& param) {
  const int quality = jpeg_quality(&param);
  // Each encoder is single-threaded; the pages are finished with OpenCV's threads meanwhile.
  // Each file is written as soon as it is encoded, so that a base is on its way to the disk
  // while its target is still being made.
  std::vector<std::future<void>> written;
  for (std::size_t i = 0; i < pages.size(); ++i)
    written.push_back(std::async(std::launch::async, [&page = pages[i], &file = *files.bases[i], quality] {
      write_temporary(file, encode_output({page.base, page.page}, quality));
    }));
  // The last target on this thread, which has nothing else to do meanwhile: a new thread may
  // wait milliseconds to start on a loaded machine. Its failure counts after the others'.
  std::exception_ptr last_failure;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    cv::Mat finished = finish_page(pages[i].page, param, std::move(pages[i].spare), pages[i].half);
    auto write_target = [&page = pages[i], &file = *files.targets[i], finished, quality] {
      write_temporary(file, encode_output({page.target, finished}, quality));
    };
    if (i + 1 < pages.size()) {
      written.push_back(std::async(std::launch::async, write_target));
      continue;
    }
    try {
      write_target();
    } catch (...) {
      last_failure = std::current_exception();
    }
  }
  for (auto& file : written) file.get();
  if (last_failure) std::rethrow_exception(last_failure);
}

}  // namespace

void write_bases_and_finished(std::vector<BaseAndTarget> pages, const IMG_PROCESS_PARAM& param) {
  win::ReplacingGroup group;
  write_pages(pages, members_for(group, pages), param);
  commit(group);
}

void write_checked_bases_and_finished(std::vector<BaseAndTarget> pages, const IMG_PROCESS_PARAM& param,
                                      const PageCheck& check) {
  win::ReplacingGroup group;
  const Members files = members_for(group, pages);
  std::vector<std::optional<cv::Mat>> replacements(pages.size());
  std::vector<std::function<void()>> checks;
  for (std::size_t i = 0; i < pages.size(); ++i)
    checks.push_back([&, i, page = pages[i].page] { replacements[i] = check(i, page); });
  auto checked = std::async(std::launch::async, [&checks] { side_by_side(checks); });
  // Most pages pass their check: they are finished and written meanwhile. A failure of that
  // counts only for a page that stays.
  std::exception_ptr unchecked_failure;
  try {
    write_pages(pages, files, param);
  } catch (...) {
    unchecked_failure = std::current_exception();
  }
  checked.get();
  const bool replaced =
      std::any_of(replacements.begin(), replacements.end(), [](const auto& r) { return r.has_value(); });
  if (unchecked_failure && !replaced) std::rethrow_exception(unchecked_failure);
  if (replaced || unchecked_failure) {
    std::vector<BaseAndTarget> again;
    Members again_files;
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (replacements[i] || unchecked_failure) {
        again.push_back({pages[i].base, pages[i].target, replacements[i] ? *replacements[i] : pages[i].page});
        again_files.bases.push_back(files.bases[i]), again_files.targets.push_back(files.targets[i]);
      }
    write_pages(again, again_files, param);
  }
  commit(group);
}

}  // namespace jwapp
