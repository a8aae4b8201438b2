// The file information window.
#include "info_dialog.h"

#include "foundation/image_files.h"

#include <dui/basic_controls.h>
#include <dui/find_control.h>

namespace {
// Sizes outside this range are not believed and show as empty labels.
constexpr int kLargestShownSize = 20000;

// Both ends count as shown: 0 and 20000 pass, -1 and 20001 do not.
bool IsShownSize(int pixels) { return pixels >= 0 && pixels <= kLargestShownSize; }
}  // namespace

CInfoDialog::CInfoDialog(const QString& skinFile) : CPlainDialog(QStringLiteral("skin/Language_Other/"), skinFile) {}

QString CInfoDialog::GetWindowClassName() const { return QStringLiteral("CInfoDialog"); }

// Only stores the path. InitWindow reads it once, so a later call does not change a window already
// filled.
void CInfoDialog::SetFilePath(const QString& filePath) { m_filePath = filePath; }

void CInfoDialog::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT))
    InitWindow();
  else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK) && msg.pSender && msg.pSender->GetName() == u"closebtn")
    Close(dui::IDOK);
}

void CInfoDialog::InitWindow() {
  m_width = dui::FindControlAs<dui::CLabelUI>(m_pm, u"Width");
  m_height = dui::FindControlAs<dui::CLabelUI>(m_pm, u"Height");
  m_updateTime = dui::FindControlAs<dui::CLabelUI>(m_pm, u"UpdateTime");
  m_fileSize = dui::FindControlAs<dui::CLabelUI>(m_pm, u"FileSize");
  // The labels are filled all together or not at all: one missing from the skin leaves every label
  // as the skin has it.
  if (!m_width || !m_height || !m_updateTime || !m_fileSize) return;

  IMAGE_FILE_INFO info;
  GetImageInfo(&info, std::filesystem::path(m_filePath.toStdU16String()), 0);
  // Width and height are judged as a pair, so 30000 by 100 blanks both labels. The change time and
  // file size are shown either way.
  if (IsShownSize(info.width) && IsShownSize(info.height)) {
    m_width->SetText(QString::number(info.width));
    m_height->SetText(QString::number(info.height));
  } else {
    m_width->SetText(QString());
    m_height->SetText(QString());
  }
  m_updateTime->SetText(QString::fromStdU16String(info.modified));
  m_fileSize->SetText(QString::fromStdU16String(info.sizeText));
}
