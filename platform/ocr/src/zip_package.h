// A zip package written whole from named parts (the OOXML container).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ocr/result.h"

namespace ocr {

struct PackagePart {
  std::string name;
  std::string content;
};

// Writes the parts, deflated, as the whole zip file at path.
Result write_zip_package(const std::string& path, const std::vector<PackagePart>& parts);

}  // namespace ocr
