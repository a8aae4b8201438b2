// The program's file and folder choosers: storage folder, save file, pictures to open.
#pragma once

#include <string>
#include <vector>

#include <win/types.h>

// mode 2 chooses a folder whose pictures are imported, kTargetFolderMode the folder a batch tool
// writes its results to (renamed pages, BMP files), any other the storage folder. Asks
// again after an unwritable folder or the root of a mounted file system. 1 with the folder
// (also kept in g_appPaths.storageFolder), 0 when cancelled.
inline constexpr int kTargetFolderMode = 3;
int SelectStorageFolder(std::u16string& folder, HWND owner, int mode);
// filter: description and pattern pairs separated by "|" ("JPEG (*.jpg)|*.jpg||"). 0 chosen and
// writable, 1 cancelled, 3 chosen but its folder is not writable (after saying so).
int SelectFileToSave(std::u16string& path, const std::u16string& filter, const std::u16string& title, HWND owner);
// Replaces files with the chosen ones (at most 2,000; the others in beyondLimit when given); 1 when
// there is at least one, 0 when none was chosen or the dialog was cancelled (files then stay as
// they were).
int OpenImageFileFromFolder(std::vector<std::u16string>& files, bool picturesOnly, HWND owner,
                            std::vector<std::u16string>* beyondLimit = nullptr);

// The opened files into files: at most 2,000, the limit logged once and the files past it in
// beyondLimit when given; 1 when any, else 0 with files as they were.
int TakeOpenedFiles(const std::vector<std::u16string>& chosen, std::vector<std::u16string>& files,
                    std::vector<std::u16string>* beyondLimit = nullptr);

// True for "/" and for a folder on another file system than its parent (a mount point).
bool IsDriveRoot(const std::u16string& folder);
