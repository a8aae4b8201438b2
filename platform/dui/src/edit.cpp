// The one-line edit: a QLineEdit with password, number-only and length settings.
#include <dui/edit.h>

#include "attributes.h"

#include <QRegularExpressionValidator>

namespace dui {

QString CEditUI::GetClass() const { return QStringLiteral("EditUI"); }

void* CEditUI::GetInterface(const QString& name) {
  if (name == u"Edit") return this;
  return CNativeFieldUI::GetInterface(name);
}

// The stored text goes in before the signals are connected, so creating the widget sends no
// notification.
QWidget* CEditUI::CreateNativeField(QWidget* parent) {
  auto* edit = new detail::FocusLinkedField<QLineEdit>(this, parent);
  edit->setFrame(false);
  edit->setText(m_sText);
  // textEdited fires for the user's edits and not for setText, so SetText does not announce a
  // change. m_sText is updated before the notification and handlers read the new text.
  QObject::connect(edit, &QLineEdit::textEdited, [this](const QString& text) {
    m_sText = text;
    SendNotify(QString::fromLatin1(DUI_MSGTYPE_TEXTCHANGED));
  });
  QObject::connect(edit, &QLineEdit::returnPressed, [this] { SendNotify(QString::fromLatin1(DUI_MSGTYPE_RETURN)); });
  return edit;
}

void CEditUI::ApplyFieldSettings() {
  // Needs the native field to exist already; the pointer is used without a test.
  QLineEdit* edit = GetNativeEdit();
  edit->setPlaceholderText(m_sPromptText);
  edit->setReadOnly(m_bReadOnly);
  edit->setEchoMode(m_bPassword ? QLineEdit::Password : QLineEdit::Normal);
  // Zero or a negative maxchar means no limit of its own, and 32767 is QLineEdit's default length.
  edit->setMaxLength(m_nMaxChar > 0 ? m_nMaxChar : 32767);
  // The pattern accepts digits and the empty text, but no sign or decimal point.
  edit->setValidator(m_bNumberOnly ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit)
                                   : nullptr);
}

QString CEditUI::GetText() const { return GetNativeEdit() ? GetNativeEdit()->text() : m_sText; }

void CEditUI::SetText(const QString& text) {
  m_sText = text;
  // The comparison matters because setText moves the cursor to the end and drops the undo history
  // even when the text is the same.
  if (QLineEdit* edit = GetNativeEdit(); edit && edit->text() != text) edit->setText(text);
  Invalidate();
}

bool CEditUI::IsPasswordMode() const { return m_bPassword; }
void CEditUI::SetPasswordMode(bool password) { m_bPassword = password, ApplyNativeLook(); }
int CEditUI::GetMaxChar() const { return m_nMaxChar; }
void CEditUI::SetMaxChar(int maxChar) { m_nMaxChar = maxChar, ApplyNativeLook(); }
bool CEditUI::IsNumberOnly() const { return m_bNumberOnly; }
void CEditUI::SetNumberOnly(bool numberOnly) { m_bNumberOnly = numberOnly, ApplyNativeLook(); }

void CEditUI::SetSel(int start, int end) {
  // setSelection wants a length, not an end. SetSel(2, 5) selects three characters, and SetSel(2,
  // -1) on "abcdef" selects the remaining four.
  if (QLineEdit* edit = GetNativeEdit()) edit->setSelection(start, end < 0 ? edit->text().size() - start : end - start);
}

void CEditUI::SetSelAll() {
  if (QLineEdit* edit = GetNativeEdit()) edit->selectAll();
}

QLineEdit* CEditUI::GetNativeEdit() const { return static_cast<QLineEdit*>(NativeField()); }

void CEditUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"password")
    SetPasswordMode(attr::Bool(name, value));
  else if (name == u"maxchar")
    SetMaxChar(attr::Int(name, value));
  else if (name == u"numberonly")
    SetNumberOnly(attr::Bool(name, value));
  else
    CNativeFieldUI::SetAttribute(name, value);
}

}  // namespace dui
