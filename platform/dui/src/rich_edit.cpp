// The multi-line edit: a QPlainTextEdit whose text keeps the control's length limit.
#include <dui/rich_edit.h>

#include "attributes.h"

#include <QSignalBlocker>
#include <QTextCursor>

namespace dui {

namespace {
// The first max units of text, without splitting a surrogate pair.
QString Cut(const QString& text, int max) {
  // A limit of 0 or less means no limit.
  if (max <= 0 || text.size() <= max) return text;
  // With max 5 and a pair at units 4 and 5, only the first 4 units are kept.
  if (text.at(max - 1).isHighSurrogate()) --max;
  return text.left(max);
}
}  // namespace

CRichEditUI::CRichEditUI() { m_rcTextPadding = RECT{4, 0, 4, 0}; }

QString CRichEditUI::GetClass() const { return QStringLiteral("RichEditUI"); }

void* CRichEditUI::GetInterface(const QString& name) {
  if (name == u"RichEdit") return this;
  return CNativeFieldUI::GetInterface(name);
}

QWidget* CRichEditUI::CreateNativeField(QWidget* parent) {
  auto* edit = new detail::FocusLinkedField<QPlainTextEdit>(this, parent);
  edit->setFrameShape(QFrame::NoFrame);
  // Lines wrap at the field's width: it never scrolls sideways.
  edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Filled before the signal is connected, so creating the field sends no text change.
  edit->setPlainText(m_sText);
  QObject::connect(edit, &QPlainTextEdit::textChanged, [this] { OnNativeTextChanged(); });
  return edit;
}

// Needs an existing native field, as GetNativeEdit is used unchecked.
void CRichEditUI::ApplyFieldSettings() {
  GetNativeEdit()->setPlaceholderText(m_sPromptText);
  GetNativeEdit()->setReadOnly(m_bReadOnly);
}

// Takes over what the user typed, cut to the limit, and notifies only if the stored text really
// changed. With limit 3, typing d after abc restores abc and sends nothing.
void CRichEditUI::OnNativeTextChanged() {
  QPlainTextEdit* edit = GetNativeEdit();
  const QString typed = edit->toPlainText();
  const QString kept = Cut(typed, m_nMaxChar);
  if (kept != typed) {
    // Without this, putting the cut text back would call this handler again.
    const QSignalBlocker quiet(edit);
    edit->setPlainText(kept);
    // setPlainText moves the cursor to the start.
    edit->moveCursor(QTextCursor::End);
  }
  if (kept == m_sText) return;
  m_sText = kept;
  SendNotify(QString::fromLatin1(DUI_MSGTYPE_TEXTCHANGED));
}

QString CRichEditUI::GetText() const { return m_sText; }

void CRichEditUI::SetText(const QString& text) {
  m_sText = Cut(text, m_nMaxChar);
  // An equal text is left alone, since setting it would lose the cursor and undo history. The
  // blocked signal means a change made by the program sends no notification.
  if (QPlainTextEdit* edit = GetNativeEdit(); edit && edit->toPlainText() != m_sText) {
    const QSignalBlocker quiet(edit);
    edit->setPlainText(m_sText);
  }
  Invalidate();
}

int CRichEditUI::GetMaxChar() const { return m_nMaxChar; }

void CRichEditUI::SetMaxChar(int maxChar) {
  m_nMaxChar = maxChar;
  // Cuts the present text to the new limit at once; a higher limit does not bring back what was
  // cut.
  SetText(m_sText);
}

QPlainTextEdit* CRichEditUI::GetNativeEdit() const { return static_cast<QPlainTextEdit*>(NativeField()); }

void CRichEditUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"maxchar")
    SetMaxChar(attr::Int(name, value));
  else
    CNativeFieldUI::SetAttribute(name, value);
}

}  // namespace dui
