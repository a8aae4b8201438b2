// A page image of a libharu document whose JPEG bytes stay in their file until the document is
// saved, so that a document of many pages holds none of their pictures in memory.
#pragma once

#include <hpdf.h>

#include <string>

// Replaces the in-memory copy of `image`'s JPEG, loaded from `path`, with a stream that reads the
// file while the document is saved. The file must stay in place, unchanged, until then: a file
// that is gone or of another size by then fails the save. False (the copy in memory stays) when
// the file cannot be measured.
bool KeepImageBytesInFile(HPDF_Doc document, HPDF_Image image, const std::string& path);
