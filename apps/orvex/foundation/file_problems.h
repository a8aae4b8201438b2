// Why a page's file could not be read, written or added, as the user is told. Workers give the
// problem; the window that reports it turns it into text in the interface language.
#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

enum class FileProblem {
  kNone,
  // Writing
  kDiskFull,
  kNoPermission,
  kFolderMissing,
  kNotWritten,
  kNotEncoded,
  kNotImageType,
  // Reading a picture
  kMissing,
  kNotRegularFile,
  kEmpty,
  kNotPicture,
  kPngNamedJpeg,
  kCutShort,
  kTooLarge,         // a file past the import's size limit
  kPictureTooLarge,  // a picture wider or higher than the program holds
  kDamaged,
  // Processing and importing
  kNotProcessed,
  kNotStarted,
  kAlreadyListed,
  kPastImportLimit,
  kCopyFailed,
};

// The write problem of a failed call's errno.
FileProblem WriteProblemOf(int error);

// One sentence, translated.
QString FileProblemText(FileProblem problem);

// What the user is told when no program of the system opened the folder, file or link.
QString NothingOpenedText(const std::u16string& what);

// A page's file that was left out or stayed as it was, and why.
struct PageFailure {
  std::u16string path;
  FileProblem problem = FileProblem::kNotProcessed;
};

// At most shown of the failures, a line each: the file's name and its problem; "…" for the rest.
QString FailureLines(const std::vector<PageFailure>& failures, std::size_t shown);
