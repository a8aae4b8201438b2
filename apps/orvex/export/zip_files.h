// Packs files and folders into one new zip archive (report archives of the error reports).
#pragma once

#include <string>
#include <vector>

// Writes `archive` anew from `paths`: a file under its bare name, a folder with its whole
// tree under the folder's own name ("logs/", "logs/a.txt", "logs/old/", ...). Returns false
// when any entry cannot be added or the archive cannot be written whole, so a report never goes
// out half-packed; the target then is untouched: an earlier archive of that name stays whole.
bool ZipFiles(const std::u16string& archive, const std::vector<std::u16string>& paths);
