// The page record of one imported file.
#include <filesystem>

#include "image_files.h"
#include "page_record.h"
#include "public_data.h"

ImageUnitCells CPublicData::BuildImageUnit(const std::u16string& filePath, const std::u16string& folder) {
  ImageUnitCells page;
  // The round trip through the narrow encoding keeps the record's name as the rest of the
  // program will write it.
  page.filePath = AnsiToWide(WideToAnsi(filePath));
  const std::size_t dot = page.filePath.rfind(u'.');
  if (dot != std::u16string::npos && page.filePath.compare(dot + 1, std::u16string::npos, u"mp4") == 0)
    page.isVideo = 1;
  page.importBasePath = folder + u"/" + GetFileName(filePath);
  IMAGE_FILE_INFO info;
  GetImageInfo(&info, std::filesystem::path(page.filePath), 0);
  page.width = info.width;
  page.height = info.height;
  return page;
}
