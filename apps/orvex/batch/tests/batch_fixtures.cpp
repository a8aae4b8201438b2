// Fixtures of the batch tool tests.
#include "batch_fixtures.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "foundation/image_files.h"
#include "foundation/page_list.h"

namespace batch_test {

namespace {

// Draws page pictures, writes them to disk in sound or deliberately odd forms, checks files
// through shell tools and plays the main window's page list. MakePage encodes the drawing in
// memory first, so its later steps can patch those bytes or measure them. The page list keeps no
// paths itself: its methods look up ticked indexes in the global g_vecImageUnits, so FillPageList
// has to run before they are asked.
cv::Mat TextPage(int width, int height, bool grey) {
  cv::Mat page(height, width, CV_8UC3, cv::Scalar(245, 248, 250));
  // Lines advance by height / 12, so the height must be at least 12 for the loop to end. At 300
  // the baselines run 37, 62 ... 262, ten lines below the limit of 263.
  for (int y = height / 8, line = 0; y < height - height / 8; y += height / 12, ++line) {
    cv::putText(page, "Line " + std::to_string(line) + " of a generated page", cv::Point(width / 12, y),
                cv::FONT_HERSHEY_SIMPLEX, width / 900.0 + 0.2, cv::Scalar(60, 30, 20), 1 + width / 800);
  }
  cv::circle(page, cv::Point(width * 3 / 4, height * 3 / 4), std::max(4, width / 16), cv::Scalar(40, 40, 210), 3);
  cv::rectangle(page, cv::Rect(0, 0, width / 6, height / 10), cv::Scalar(200, 120, 40), cv::FILLED);
  if (!grey) return page;
  cv::Mat one;
  cv::cvtColor(page, one, cv::COLOR_BGR2GRAY);
  return one;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

std::filesystem::path MakeFramedPicture(const std::filesystem::path& path) {
  cv::Mat mark(100, 200, CV_8UC3, cv::Scalar(255, 255, 255));
  mark(cv::Rect(20, 20, 160, 60)).setTo(cv::Scalar(255, 0, 0));
  cv::imwrite(path.string(), mark);
  return path;
}

void MakePage(const std::filesystem::path& path, PageKind kind, int width, int height, int dpi, int quality) {
  std::filesystem::create_directories(path.parent_path());
  const cv::Mat page = TextPage(width, height, kind == PageKind::kGrey);
  std::vector<unsigned char> bytes;
  if (kind == PageKind::kNotJpeg) {
    cv::imencode(".png", page, bytes);
    WriteBytes(path, bytes);
    return;
  }
  cv::imencode(".jpg", page, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
  WriteBytes(path, bytes);
  if (dpi > 0) SetMyExifInfo(path, dpi);
  if (kind == PageKind::kExifFirst) {
    // The JFIF segment (bytes 2 .. 19) becomes a minimal Exif segment of the same length.
    static const unsigned char kExif[] = {0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0,
                                          0,    'I',  'I',  42,   0,   8,   0,   0,   0};
    // The length field 0x0010 counts itself and the 14 bytes after it; with the two marker bytes
    // that makes 18, so the segments behind stay in place. Writing bytes again also replaces the
    // file that was given a dpi above.
    std::copy(std::begin(kExif), std::end(kExif), bytes.begin() + 2);
    WriteBytes(path, bytes);
  }
  if (kind == PageKind::kTruncated) std::filesystem::resize_file(path, bytes.size() * 2 / 3);
}

std::string Shell(const std::string& command) {
  // An opened pipe is closed on return, but the status from pclose is lost, so a command that
  // needs its exit code has to print it.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  if (!pipe) return output;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, got);
  return output;
}

std::string Quoted(const std::filesystem::path& path) {
  std::string text = "'";
  // A quote inside closes the string, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  for (char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// Reading from standard input keeps the path out of the output, so sums of different files compare
// by content alone.
std::string Md5(const std::filesystem::path& path) { return Shell("md5sum < " + Quoted(path)); }

bool DecodesCleanly(const std::filesystem::path& path) {
  // Messages go to the pipe and the picture is dropped, so the text is exactly "0\n" when djpeg
  // printed nothing and returned 0; a warning before the 0 already makes it differ.
  return Shell("djpeg " + Quoted(path) + " 2>&1 >/dev/null; echo $?") == "0\n";
}

std::vector<std::string> StrayFiles(const std::filesystem::path& folder, const std::set<std::string>& names) {
  std::vector<std::string> stray;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (names.count(entry.path().filename().string()) == 0) stray.push_back(entry.path().filename().string());
  }
  return stray;
}

int StandInPageList::GetCheckedFiles(std::vector<std::u16string>& files, bool includeAll) const {
  std::vector<IMG_INDEX_PATH> items;
  const int count = GetCheckedPathIndexes(items, includeAll);
  for (const IMG_INDEX_PATH& item : items) files.push_back(item.path);
  return count;
}

// Appends without clearing items, in ascending index order because ticked is a set, and returns
// the number added by this call.
int StandInPageList::GetCheckedPathIndexes(std::vector<IMG_INDEX_PATH>& items, bool includeAll) const {
  int added = 0;
  const std::vector<std::u16string> files = g_vecImageUnits.file_paths();
  for (int index : ticked) {
    if (index < 0 || index >= static_cast<int>(files.size())) continue;
    const std::u16string& file = files[static_cast<std::size_t>(index)];
    if (!includeAll && !IsJPGFile(std::filesystem::path(file))) continue;
    items.push_back({file, index});
    ++added;
  }
  return added;
}

bool StandInPageList::DeletePage(int index, bool toTrash) {
  std::lock_guard lock(m_mutex);
  m_deleted.emplace_back(index, toTrash);
  return g_vecImageUnits.erase(static_cast<std::size_t>(index));
}

std::vector<std::pair<int, bool>> StandInPageList::Deleted() const {
  std::lock_guard lock(m_mutex);
  return m_deleted;
}

void FillPageList(StandInPageList& list, const std::vector<std::filesystem::path>& files, int quality) {
  g_vecImageUnits.clear();
  list.ticked.clear();
  for (const std::filesystem::path& file : files) {
    ImageUnitCells page;
    page.filePath = file.u16string();
    page.procParam.quality = quality;
    // The size before the append is the index the page is about to get, 0 for the first.
    list.ticked.insert(static_cast<int>(g_vecImageUnits.size()));
    g_vecImageUnits.append(std::move(page));
  }
}

}  // namespace batch_test
