// One processing-error report: the files gathered for the current page and the form that
// announces them.
#pragma once

#include <ctime>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

struct SignUpload_INFO {
  std::u16string sourcePicture;             // "signSources.jpg"
  std::u16string linePicture;               // left empty by the report dialog
  std::deque<std::u16string> destPictures;  // "signDest1.jpg", "signDest2.jpg"
  std::u16string dataFile;                  // left empty by the report dialog
  std::u16string mainLog;
  std::u16string cameraLog;  // shown, never packed
  std::u16string algoLog;
  std::u16string imgProLog;
  std::string objectName;
  std::u16string sn;
  std::u16string sv;
  std::u16string fv;  // empty when the camera does not answer
  std::u16string os;
  std::u16string lang;
  std::u16string domestic;  // "1" for a device sold at home
  std::u16string content;
  std::u16string firstName;
  std::u16string lastName;
  std::u16string email;
  std::u16string type;  // "2" with pictures, "1" without
  std::u16string errorType;
};

// The page a report is about, as the main window knows it.
struct SignUploadPage {
  std::u16string sourceFile;        // the page's source capture
  std::u16string shownFile;         // its displayed file
  std::u16string partnerShownFile;  // the other half of its spread; empty when none
};

// Copies the page's pictures and the day's logs from logFolder into workFolder and records the
// copies in info; a file that is missing or cannot be copied stays an empty path.
void GatherSignUploadFiles(const SignUploadPage& page, const std::filesystem::path& workFolder,
                           const std::filesystem::path& logFolder, const std::tm& day, SignUpload_INFO& info);

// What goes into the archive, in order: the non-empty source, line, data, main, page-library and
// image-server files, then every result picture. The camera log stays out.
std::vector<std::u16string> SignUploadArchiveFiles(const SignUpload_INFO& info);

// The form body in the service's field order, every value percent-encoded; empty texts send the
// service's stand-ins.
std::string BuildSignUploadFormBody(const SignUpload_INFO& info);

// Posts the report's form to the scanner service; true when it answered 200.
bool SendSignUploadMsg(const SignUpload_INFO& info);
