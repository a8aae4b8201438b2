// Opening files, folders and links with the desktop's default application, and showing a file
// in the file manager. Paths and links go to the helper as one argument, never through a shell.
#pragma once

#include <string_view>

namespace shell {

// Starts xdg-open with the path or link; false when it could not be started or said that
// nothing can open it.
bool OpenWithDefaultApplication(std::u16string_view pathOrLink);
// Starts a new message to the address in the desktop's mail program (xdg-email); false when
// there is none or it failed.
bool ComposeEMail(std::u16string_view address);
// Asks the file manager to show the file selected (FileManager1 ShowItems over the session
// bus); without one, opens the file's folder. False when neither could be done.
bool ShowInFileManager(std::u16string_view filePath);

}  // namespace shell
