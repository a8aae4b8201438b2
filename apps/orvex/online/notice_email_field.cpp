// The notice e-mail edit.
#include "online/notice_email_field.h"

#include "foundation/email_rule.h"

#include <dui/edit.h>
#include <program_globals.h>
#include <text_lookup.h>

namespace {

// Runs a placeholder inside an ordinary edit and ties the send button to the validity of the text.
// The placeholder is real edit text, so Notify and Address recognise it by comparing with
// Placeholder(). Attach comes first; the field does not own the two controls, which must outlive
// its use of them.
constexpr unsigned kTypingColour = 0xFF000000;
constexpr unsigned kPlaceholderColour = 0xFFAAABB0;

QString Placeholder() { return TranslateText(QStringLiteral("请输入邮箱地址")); }

}  // namespace

// A stored address enables the button without being validated again; with the placeholder the
// button is left as it was.
void NoticeEMailField::Attach(dui::CEditUI* edit, dui::CControlUI* sendButton) {
  m_edit = edit;
  m_send = sendButton;
  if (!m_edit) return;
  if (g_strTrainingEMail.empty()) {
    m_edit->SetText(Placeholder());
    SetColour(kPlaceholderColour);
    return;
  }
  m_edit->SetText(QString::fromStdU16String(g_strTrainingEMail));
  SetColour(kTypingColour);
  if (m_send) m_send->SetEnabled(true);
}

bool NoticeEMailField::Notify(const dui::TNotifyUI& msg) {
  if (!m_edit || msg.pSender != m_edit) return false;
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_TEXTCHANGED)) {
    if (m_send) m_send->SetEnabled(IsValidEMailAddress(m_edit->GetText().toStdU16String()));
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_SETFOCUS)) {
    if (m_edit->GetText() == Placeholder()) m_edit->SetText(QString());
    SetColour(kTypingColour);
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS)) {
    // Leaving the edit with an invalid address discards the typed text and brings the placeholder
    // back.
    if (!IsValidEMailAddress(m_edit->GetText().toStdU16String())) {
      m_edit->SetText(Placeholder());
      SetColour(kPlaceholderColour);
    }
  } else {
    return false;
  }
  return true;
}

// Returns whatever is typed, valid or not; checking is left to the button state.
std::u16string NoticeEMailField::Address() const {
  if (!m_edit || m_edit->GetText() == Placeholder()) return {};
  return m_edit->GetText().toStdU16String();
}

// Needs a non-null m_edit, which the callers have checked. The value is written as eight hex
// digits, alpha first: 0xFFAAABB0 gives "#ffaaabb0".
void NoticeEMailField::SetColour(unsigned colour) {
  // Edits take their colour through the attribute: that also recolours the native field.
  m_edit->SetAttribute(QStringLiteral("textcolor"), QStringLiteral("#%1").arg(colour, 8, 16, QLatin1Char('0')));
}
