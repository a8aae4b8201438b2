// Packs files and folders into one new zip archive (report archives of the error reports).
#pragma once

#include <string>
#include <vector>

// Writes `archive` anew from `paths`: a file under its bare name, a folder with its whole
// tree under the folder's own name ("logs/", "logs/a.txt", "logs/old/", ...). Returns false
// and leaves no archive when any entry cannot be added, so a report never goes out half-packed.
bool ZipFiles(const std::u16string& archive, const std::vector<std::u16string>& paths);
