// File and folder functions of the main program: removal and creation of folders, the write
// test, name tests, showing files in the file manager and the thumbnail counter.
#pragma once

#include <string>

#include <win/types.h>

// Removes the folder tree (links are removed, never followed) and returns when done. True
// when nothing is left of it; false for an empty or relative path or a failed removal.
bool DeleteFolderTree(const std::u16string& folder);
// True when the folder exists or was made (one level); false, logged, otherwise. Empty and
// relative paths are refused.
bool __mkdir(const std::u16string& folder);
// Empties the six working folders: removes each tree, then makes each folder again. The
// result of the last creation.
bool ResetWorkFolders();
// Non-zero when a folder and a new file can be made in the folder of filePath. Only files of
// unique names are made and removed: a file of that name that exists is never touched.
int TestFileWritable(const std::u16string& filePath);
// True when the folder holds a file whose name after its first dot is "jpg" or "jpeg".
bool FolderHasJpgFiles(const std::string& folder);
// 0 when the file opens for reading, else the system's error number.
int CheckFileOpenable(const std::u16string& filePath);
// The text after the last "/" (the whole text when there is none).
std::u16string GetFileNameFromPath(const std::u16string& path);
bool EndsWithDigits(const std::u16string& text);
// Shows the file selected in the file manager (its folder when none answers); false when nothing
// on the system could (NothingOpenedText says so).
bool ShowFileInExplorer(const std::u16string& filePath);
// Opens the folder in the file manager; false when nothing on the system could.
bool OpenFolder(const std::u16string& folder);
// The counter value before it was incremented; safe from any thread.
int NextThumbnailIndex();
// "%d" into buffer (at least 12 characters); the number of characters written.
int IntToString(int value, char16_t* buffer);
