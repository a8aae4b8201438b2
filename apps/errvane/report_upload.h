// Packs an error report's files into one archive and stores it in cloud storage.
#pragma once

#include <string>
#include <vector>

// Zips files, in order, anew into archive and stores it under key, with up to four attempts one
// after another; the archive is removed once stored. False when packing failed or every attempt
// was refused.
bool PackAndStoreReport(const std::u16string& archive, const std::vector<std::u16string>& files,
                        const std::string& key);
