// Text pages drawn with FreeType at a known density, and the measures the tests read them with.
#include "text_pages.h"

#include <opencv2/freetype.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <stdexcept>
#include <vector>

// run_program passes this to posix_spawnp, so child programs inherit the tests' PATH and locale
// settings. POSIX leaves the declaration to the program.
extern char** environ;

namespace ocr_test {

namespace {

const char* const kEnglish[] = {
    "The camera reads every page of this book",
    "and turns the light into clean text.",
    "Seven quiet rivers run past the old mill,",
    "where forty people wait for the morning train.",
};
const char* const kGerman[] = {
    "Über die grüne Brücke gehen fünf Mädchen",
    "und schöne Kühe grasen am Fluss.",
    "Die Straße führt weiter zum großen Markt.",
};
const char* const kRussian[] = {
    "Камера читает каждую страницу книги",
    "и превращает свет в чистый текст.",
    "Утром на станции ждут сорок человек.",
};
// RtfAndDocAreReadByAnOfficeSuite searches the Chinese output for 相, so that character has to stay
// in this sample.
const char* const kChinese[] = {
    "相机读取这本书的每一页",
    "并把光线变成清晰的文字",
    "早上有四十个人在车站等火车",
};

std::vector<std::string> lines_of(Script script) {
  switch (script) {
    case Script::english: return {std::begin(kEnglish), std::end(kEnglish)};
    case Script::german: return {std::begin(kGerman), std::end(kGerman)};
    case Script::russian: return {std::begin(kRussian), std::end(kRussian)};
    case Script::chinese: return {std::begin(kChinese), std::end(kChinese)};
  }
  // Reached only with a value outside the enumerators. Without a default label the compiler can
  // warn when a new script has no case.
  return {};
}

std::u32string code_points_without_space(std::string_view text) {
  std::u32string points;
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four. Ж
    // is D0 96: 0xD0 & 0x1F = 0x10, then (0x10 << 6) | 0x16 = 0x416. The bound in the loop below
    // keeps a sequence cut off at the end from reading past the text.
    char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int next = 1; next < length && at + next < text.size(); ++next) {
      point = (point << 6) | (static_cast<unsigned char>(text[at + next]) & 0x3F);
    }
    at += length;
    // Line feeds, tabs and form feeds go too, so a reader's line, cell and page breaks don't count
    // as errors. The range check keeps isspace's argument valid; the ideographic space U+3000
    // needs its own test below.
    if (point < 0x80 && std::isspace(static_cast<int>(point))) continue;
    if (point == 0x3000) continue;
    points.push_back(point);
  }
  return points;
}

}  // namespace

std::string language_of(Script script) {
  switch (script) {
    case Script::english: return "eng";
    case Script::german: return "deu";
    case Script::russian: return "rus";
    case Script::chinese: return "chi_sim";
  }
  return {};
}

std::string write_text_page(const std::filesystem::path& path, Script script, int width, int height, int dpi) {
  // Each thread loads a face once and reuses it for later pages, without sharing it with other
  // threads.
  thread_local cv::Ptr<cv::freetype::FreeType2> latin = [] {
    auto face = cv::freetype::createFreeType2();
    face->loadFontData("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 0);
    return face;
  }();
  thread_local cv::Ptr<cv::freetype::FreeType2> cjk = [] {
    auto face = cv::freetype::createFreeType2();
    face->loadFontData("/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", 2);
    return face;
  }();
  cv::Mat page(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
  // 12-point text at the page's density.
  const int pixels = dpi / 6;
  cv::freetype::FreeType2& face = script == Script::chinese ? *cjk : *latin;
  std::string text;
  // Half an inch of margin plus one text height: at 300 dpi pixels is 50, so baselines fall at
  // 200, 300, 400 and so on. Lines are not wrapped, so width and dpi must leave room for the
  // longest.
  int baseline = dpi / 2 + pixels;
  for (const std::string& line : lines_of(script)) {
    face.putText(page, line, {dpi / 2, baseline}, pixels, cv::Scalar(0, 0, 0), -1, cv::LINE_AA, true);
    baseline += pixels * 2;
    text += line + "\n";
  }
  std::vector<unsigned char> bytes;
  cv::imencode(".jpg", page, bytes, {cv::IMWRITE_JPEG_QUALITY, 92});
  // The JFIF header right after the start marker carries the density.
  if (bytes.size() < 18 || bytes[2] != 0xFF || bytes[3] != 0xE0 ||
      std::string(bytes.begin() + 6, bytes.begin() + 10) != "JFIF") {
    // The density is patched at fixed offsets, which would overwrite other data if a different
    // segment came first.
    throw std::runtime_error("the encoder wrote no JFIF header");
  }
  // Unit 1 means dots per inch. The horizontal and vertical densities follow, high byte first: 300
  // is 0x012C, stored as 01 2C twice.
  bytes[13] = 1;
  bytes[14] = bytes[16] = static_cast<unsigned char>(dpi >> 8);
  bytes[15] = bytes[17] = static_cast<unsigned char>(dpi & 0xFF);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return text;
}

double character_error_rate(std::string_view expected, std::string_view found) {
  const std::u32string a = code_points_without_space(expected);
  const std::u32string b = code_points_without_space(found);
  // One row of the edit-distance table is enough: before step j, row[j] still holds the value for
  // the previous expected character, row[j - 1] already the new one, and diagonal the old row[j -
  // 1] that was overwritten.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  // An empty expected text gives 0 whatever was found. The rate can exceed 1 when much more was
  // found than expected.
  return a.empty() ? 0.0 : static_cast<double>(row[b.size()]) / static_cast<double>(a.size());
}

std::string run_program(const std::vector<std::string>& arguments, int* status) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in this order. Standard error is discarded, so the returned text
  // holds standard output alone.
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // These pointers refer into arguments, which must outlive the spawn call and hold at least the
  // program's name. A name without a slash is looked up in PATH.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  std::string output;
  char buffer[4096];
  // End of file comes only after every write end is closed, which is why the parent closes its own
  // first. Reading before waitpid also matters: a child that fills the pipe would otherwise never
  // exit.
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) output.append(buffer, got);
  ::close(pipe_ends[0]);
  int wait_status = -1;
  if (spawned == 0) ::waitpid(child, &wait_status, 0);
  // The status is -1 when the program could not be started or was ended by a signal.
  if (status != nullptr) *status = spawned == 0 && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return output;
}

}  // namespace ocr_test
