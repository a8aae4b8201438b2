// Encoding by extension, then one checked write.
#include "foundation/picture_writing.h"

#include "foundation/page_files.h"

// Encodes wholly in memory before the file is touched, so an unknown extension or a failed
// encoding both arrive as an empty vector.
std::vector<unsigned char> EncodePicture(const std::filesystem::path& name, const cv::Mat& picture,
                                         const til::PictureSettings& settings) {
  const auto kind = til::picture_kind(name);
  if (!kind) return {};
  return til::encode_picture(*kind, picture, settings);
}

bool WritePicture(const std::filesystem::path& file, const cv::Mat& picture, const til::PictureSettings& settings) {
  const std::vector<unsigned char> bytes = EncodePicture(file, picture, settings);
  // The empty check runs first, so a picture that was not encoded leaves an existing file as it
  // was.
  return !bytes.empty() && WriteBytesInto(file, bytes.data(), bytes.size()) == FileProblem::kNone;
}
