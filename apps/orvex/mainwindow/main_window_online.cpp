// What the online area asks of the main window: the page a problem report is about, the camera's
// firmware version, and the message push's state flags and red dot.
#include "main_window.h"

#include <page_list.h>
#include <program_globals.h>
#include <win/text.h>

#include "online/msg_push_window.h"
#include "scanning/camera_firmware.h"

bool MainWindow::GetSignUploadPage(SignUploadPage& page) {
  const int current = g_nCurrentPage.load();
  if (current < 0) return false;
  const auto record = g_vecImageUnits.copy(static_cast<std::size_t>(current));
  if (!record) return false;
  // An imported page has no camera capture; its base stands for it.
  page.sourceFile = record->sourcePath;
  if (page.sourceFile.empty()) page.sourceFile = record->basePath;
  if (page.sourceFile.empty()) page.sourceFile = record->importBasePath;
  page.shownFile = record->filePath;
  page.partnerShownFile.clear();
  int partner = -1;
  if (record->pairFlag == 1 && m_selection && m_selection->FindPairedPage(current, &partner) == 1) {
    if (const auto other = g_vecImageUnits.copy(static_cast<std::size_t>(partner))) {
      page.partnerShownFile = other->filePath;
    }
  }
  return true;
}

std::u16string MainWindow::ReadFirmwareVersionText() {
  std::string version;
  if (ReadFwVersion(version) != 0) return {};
  return win::utf8_to_utf16(version);
}

void MainWindow::ShowSettingRedDot() { ::ShowSettingRedDot(m_pm); }

// Once per start, and only when the user allows the program to use the network.
void MainWindow::StartMessagePush() {
  if (m_messagePush || g_nAllowNetwork == 0) return;
  m_messagePush = std::make_unique<CMessagePushCheck>();
  m_messagePush->StartCheckMessagePush(this);
}
