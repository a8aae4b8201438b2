// The processing-error report's files, archive contents and form.
#include "online/sign_upload_report.h"

#include "online/failure_report.h"

#include <system_functions.h>
#include <win/text.h>

#include <system_error>

namespace fs = std::filesystem;

namespace {

// Copies source into workFolder as name; the copy's path, or empty when it was not made.
std::u16string CopyInto(const fs::path& source, const fs::path& workFolder, const char* name) {
  // The error_code overloads report trouble without throwing, so one unreadable file does not stop
  // the gathering. A directory or a missing path fails the regular-file test.
  std::error_code error;
  if (source.empty() || !fs::is_regular_file(source, error)) return {};
  const fs::path copy = workFolder / name;
  // Overwriting lets a repeated gathering replace a copy of the same name.
  if (!fs::copy_file(source, copy, fs::copy_options::overwrite_existing, error)) return {};
  return win::utf8_to_utf16(copy.string());
}

fs::path PathOf(const std::u16string& path) { return fs::path(win::utf16_to_utf8(path)); }

}  // namespace

void GatherSignUploadFiles(const SignUploadPage& page, const fs::path& workFolder, const fs::path& logFolder,
                           const std::tm& day, SignUpload_INFO& info) {
  std::error_code error;
  // Must precede the copies, which do not create their folder. A folder that already exists is no
  // error.
  fs::create_directories(workFolder, error);
  info.sourcePicture = CopyInto(PathOf(page.sourceFile), workFolder, "signSources.jpg");
  // The single paths below are overwritten, but results are appended, so without this a second
  // gathering would list them twice.
  info.destPictures.clear();
  if (auto shown = CopyInto(PathOf(page.shownFile), workFolder, "signDest1.jpg"); !shown.empty())
    info.destPictures.push_back(std::move(shown));
  // Only copies that were made enter the list. If the shown file fails and the partner succeeds,
  // "signDest2.jpg" is the sole entry and thus the front one, which the dialog puts in its first
  // slot.
  if (auto partner = CopyInto(PathOf(page.partnerShownFile), workFolder, "signDest2.jpg"); !partner.empty())
    info.destPictures.push_back(std::move(partner));

  // The day decides the log names. Logs keep these names in the working folder, whereas pictures
  // get fixed ones.
  const auto names = DayLogNames(day);
  info.mainLog = CopyInto(logFolder / names[kMainDayLog], workFolder, names[kMainDayLog].c_str());
  info.algoLog = CopyInto(logFolder / names[kJWAppDayLog], workFolder, names[kJWAppDayLog].c_str());
  info.imgProLog = CopyInto(logFolder / names[kImgProDayLog], workFolder, names[kImgProDayLog].c_str());
  info.cameraLog = CopyInto(logFolder / names[kCameraDayLog], workFolder, names[kCameraDayLog].c_str());
}

std::vector<std::u16string> SignUploadArchiveFiles(const SignUpload_INFO& info) {
  std::vector<std::u16string> files;
  for (const std::u16string* file :
       {&info.sourcePicture, &info.linePicture, &info.dataFile, &info.mainLog, &info.algoLog, &info.imgProLog}) {
    // Skips fields without a copy, so the archive gets no blank paths. A report with a source, a
    // main log and two results yields four entries, in that order.
    if (!file->empty()) files.push_back(*file);
  }
  files.insert(files.end(), info.destPictures.begin(), info.destPictures.end());
  return files;
}

// Field names and the product name are written as they are, so they must already be valid form
// text. Only content, firstName and lastName have a replacement for empty input: a blank
// description goes out as content=nothing, while a blank fv stays empty.
std::string BuildSignUploadFormBody(const SignUpload_INFO& info) {
  return "objectName=" + FormValue(info.objectName) + "&sn=" + FormValue(info.sn) + "&sv=" + FormValue(info.sv) +
         "&os=" + FormValue(info.os) + "&lang=" + FormValue(info.lang) + "&domestic=" + FormValue(info.domestic) +
         "&type=" + FormValue(info.type) + "&productName=TAVO_Orvex" + "&errorType=" + FormValue(info.errorType) +
         "&fv=" + FormValue(info.fv) + "&content=" + FormValueOr(info.content, "nothing") +
         "&firstName=" + FormValueOr(info.firstName, "Tavo+Orvex") +
         "&lastName=" + FormValueOr(info.lastName, "ImagePro_Error") + "&email=" + FormValue(info.email);
}

bool SendSignUploadMsg(const SignUpload_INFO& info) {
  // Built before the headers, because they need its length; size() counts bytes, which is what is
  // sent.
  const std::string body = BuildSignUploadFormBody(info);
  std::u16string headers;
  // The last argument is true for any domestic value but "1", an empty one included.
  BuildServiceRequestHeaders(headers, static_cast<int>(body.size()), info.domestic != u"1");
  return PostReportForm(body, win::utf16_to_utf8(headers));
}
