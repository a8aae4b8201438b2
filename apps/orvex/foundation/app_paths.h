// The program's folders: the two known folders, the process-wide folder record and the
// storage-folder flag.
#pragma once

#include <atomic>
#include <string>

// Folder texts use "/"; programFolder and tempFolder end in "/", the others do not.
struct APP_PATHS {
  std::u16string programFolder;
  std::u16string tempFolder;
  std::u16string sourcesFolder;
  std::u16string linesFolder;
  std::u16string scanSaveFolder;
  std::u16string baseFolder;
  std::u16string base4impFolder;
  std::u16string storageFolder;
  std::u16string manualFolder;
  std::u16string thumbnailFolder;
};

// Filled once by GetKnownFolders; no trailing "/"; empty when the lookup failed.
extern std::u16string documentsFolder;
extern std::u16string roamingAppDataFolder;

extern APP_PATHS g_appPaths;

// 1 while a usable storage folder exists; the start-up worker sets 0 when none could be made.
extern std::atomic<int> storageFolderReady;

// Looks up the documents and the roaming application-data folders; called once at start,
// before anything touches a folder.
void GetKnownFolders();

// The storage-folder rule of the start-up worker: SavePath when usable, else the document
// folder's "sources"; then the working folders are set and made empty.
void ApplyStorageFolderRule();
