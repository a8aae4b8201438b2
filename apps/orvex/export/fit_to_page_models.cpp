// The fit-to-page model list, read from the program folder once.
#include "export/fit_to_page_models.h"

#include <fstream>
#include <mutex>
#include <set>

#include <win/text.h>

#include "foundation/program_globals.h"
#include "foundation/public_data.h"

namespace {

// Answers whether a device model is in a list that is loaded at the first question and kept for
// the rest of the process. The list, its loaded flag and their mutex live in one ModelList, which
// UseFitToPageModels can fill beforehand so that the file is never read. Lines lose their comment
// and outer blanks, including the "\r" of Windows line ends.
std::set<std::u16string> read_models() {
  std::set<std::u16string> models;
  std::ifstream file(win::utf16_to_utf8(CPublicData::GetModulePath()) + "skin/FitToPageModels.txt");
  std::string line;
  while (std::getline(file, line)) {
    line = line.substr(0, line.find('#'));
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
      continue;
    }
    const auto last = line.find_last_not_of(" \t\r");
    models.insert(win::utf8_to_utf16(line.substr(first, last - first + 1)));
  }
  return models;
}

struct ModelList {
  std::mutex mutex;
  bool loaded = false;
  std::set<std::u16string> models;
};

ModelList& model_list() {
  static ModelList list;
  return list;
}

}  // namespace

void UseFitToPageModels(std::set<std::u16string> models) {
  ModelList& list = model_list();
  std::lock_guard lock(list.mutex);
  list.models = std::move(models);
  list.loaded = true;
}

bool IsFitToPageModel(std::u16string_view model_code) {
  ModelList& list = model_list();
  std::lock_guard lock(list.mutex);
  // Checked under the lock, so two threads asking first cannot both read the file.
  if (!list.loaded) {
    list.models = read_models();
    list.loaded = true;
  }
  return !model_code.empty() && list.models.count(std::u16string(model_code)) > 0;
}

bool IsFitToPageDevice() {
  // The model code is the five characters after the first of a device ID longer than six.
  const std::u16string device_id = g_deviceId;
  // "1ABCDE7" has seven characters and asks for "ABCDE"; "1ABCDE" has six and is refused before
  // the lookup.
  return device_id.size() > 6 && IsFitToPageModel(std::u16string_view(device_id).substr(1, 5));
}
