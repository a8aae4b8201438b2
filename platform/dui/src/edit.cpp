#include <dui/edit.h>
#include <dui/paint_manager.h>
#include <dui/render.h>

#include "attributes.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QRegularExpressionValidator>

namespace dui {

namespace {
// Tab from the native field moves between the window's controls; focus changes reach the control.
class NativeEdit : public QLineEdit {
 public:
  NativeEdit(CEditUI* owner, QWidget* parent) : QLineEdit(parent), m_owner(owner) {}
  void Forget() { m_owner = nullptr; }

 protected:
  bool focusNextPrevChild(bool next) override {
    if (m_owner && m_owner->GetManager()) m_owner->GetManager()->SetNextTabControl(next);
    return true;
  }
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    if (m_owner && m_owner->GetManager() && m_owner->GetManager()->GetFocus() != m_owner)
      m_owner->GetManager()->SetFocus(m_owner);
  }

 private:
  CEditUI* m_owner;
};
}  // namespace

CEditUI::CEditUI() {
  m_dwBackColor = 0xFFFFFFFF;
  m_dwBorderColor = 0xFFE0E0E0;
  m_dwFocusBorderColor = 0xFFFFA302;
  m_nBorderSize = 1;
  m_cxyBorderRound = SIZE{8, 8};
  m_rcTextPadding = RECT{8, 0, 8, 0};
  m_cursor = UiCursor::IBeam;
}

CEditUI::~CEditUI() {
  if (!m_pEdit) return;
  // The field may be emitting the signal whose handler destroys this control: it goes later,
  // hidden and deaf from now on.
  static_cast<NativeEdit*>(m_pEdit.data())->Forget();
  m_pEdit->disconnect();
  m_pEdit->hide();
  m_pEdit->deleteLater();
}

QString CEditUI::GetClass() const { return QStringLiteral("EditUI"); }

void* CEditUI::GetInterface(const QString& name) {
  if (name == u"Edit") return this;
  return CLabelUI::GetInterface(name);
}

UINT CEditUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_TABSTOP | UIFLAG_SETCURSOR : 0; }

void CEditUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  CLabelUI::SetManager(manager, parent, init);
  if (init) CreateNativeEdit();
}

void CEditUI::CreateNativeEdit() {
  if (m_pEdit || !m_pManager || !m_pManager->GetPaintWidget()) return;
  auto* edit = new NativeEdit(this, m_pManager->GetPaintWidget());
  m_pEdit = edit;
  edit->setFrame(false);
  // Focus comes from clicks and from the window's own Tab order, never from the window being activated.
  edit->setFocusPolicy(Qt::ClickFocus);
  edit->setText(m_sText);
  QObject::connect(edit, &QLineEdit::textEdited, [this](const QString& text) {
    m_sText = text;
    SendNotify(QString::fromLatin1(DUI_MSGTYPE_TEXTCHANGED));
  });
  QObject::connect(edit, &QLineEdit::returnPressed, [this] { SendNotify(QString::fromLatin1(DUI_MSGTYPE_RETURN)); });
  ApplyNativeLook();
  PlaceNativeEdit();
}

void CEditUI::ApplyNativeLook() {
  if (!m_pEdit) return;
  m_pEdit->setFont(m_pManager->GetFont(m_iFont));
  // A palette rather than a style sheet: style sheets cost a parse and a style per field.
  const DWORD text = m_dwTextColor ? m_dwTextColor : m_pManager->GetDefaultFontColor();
  QPalette palette = m_pEdit->palette();
  palette.setColor(QPalette::Base, ToQColor(m_dwNativeBkColor));
  palette.setColor(QPalette::Text, ToQColor(text));
  palette.setColor(QPalette::Disabled, QPalette::Text, ToQColor(0xFFA0A0A0));
  palette.setColor(QPalette::PlaceholderText, ToQColor(m_dwPromptTextColor));
  palette.setColor(QPalette::Highlight, ToQColor(0x5AFFA302));
  palette.setColor(QPalette::HighlightedText, ToQColor(text));
  m_pEdit->setPalette(palette);
  m_pEdit->setPlaceholderText(m_sPromptText);
  m_pEdit->setReadOnly(m_bReadOnly);
  m_pEdit->setEchoMode(m_bPassword ? QLineEdit::Password : QLineEdit::Normal);
  m_pEdit->setMaxLength(m_nMaxChar > 0 ? m_nMaxChar : 32767);
  m_pEdit->setValidator(
      m_bNumberOnly ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pEdit) : nullptr);
  m_pEdit->setEnabled(IsEnabled());
}

void CEditUI::PlaceNativeEdit() {
  if (!m_pEdit) return;
  // Inside the border, so that the painted frame and focus ring stay visible.
  const int inset = std::max(1, m_nBorderSize);
  const QRect area(m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + inset,
                   (m_rcItem.right - m_rcTextPadding.right) - (m_rcItem.left + m_rcTextPadding.left),
                   (m_rcItem.bottom - inset) - (m_rcItem.top + inset));
  m_pEdit->setGeometry(area);
  m_pEdit->setVisible(IsVisible() && area.width() > 0 && area.height() > 0);
}

QString CEditUI::GetText() const { return m_pEdit ? m_pEdit->text() : m_sText; }

void CEditUI::SetText(const QString& text) {
  m_sText = text;
  if (m_pEdit && m_pEdit->text() != text) m_pEdit->setText(text);
  Invalidate();
}

void CEditUI::SetEnabled(bool enabled) {
  CLabelUI::SetEnabled(enabled);
  if (m_pEdit) m_pEdit->setEnabled(IsEnabled());
}

void CEditUI::SetVisible(bool visible) {
  CLabelUI::SetVisible(visible);
  PlaceNativeEdit();
}

void CEditUI::SetInternVisible(bool visible) {
  CLabelUI::SetInternVisible(visible);
  PlaceNativeEdit();
}

void CEditUI::SetPos(RECT rc, bool needInvalidate) {
  CLabelUI::SetPos(rc, needInvalidate);
  PlaceNativeEdit();
}

void CEditUI::SetFocus() {
  CLabelUI::SetFocus();
  if (m_pEdit && IsVisible() && IsEnabled()) m_pEdit->setFocus(Qt::OtherFocusReason);
}

bool CEditUI::IsReadOnly() const { return m_bReadOnly; }
void CEditUI::SetReadOnly(bool readOnly) { m_bReadOnly = readOnly, ApplyNativeLook(); }
bool CEditUI::IsPasswordMode() const { return m_bPassword; }
void CEditUI::SetPasswordMode(bool password) { m_bPassword = password, ApplyNativeLook(); }
int CEditUI::GetMaxChar() const { return m_nMaxChar; }
void CEditUI::SetMaxChar(int maxChar) { m_nMaxChar = maxChar, ApplyNativeLook(); }
bool CEditUI::IsNumberOnly() const { return m_bNumberOnly; }
void CEditUI::SetNumberOnly(bool numberOnly) { m_bNumberOnly = numberOnly, ApplyNativeLook(); }
QString CEditUI::GetPromptText() const { return m_sPromptText; }
void CEditUI::SetPromptText(const QString& text) { m_sPromptText = text, ApplyNativeLook(); }

void CEditUI::SetSel(int start, int end) {
  if (m_pEdit) m_pEdit->setSelection(start, end < 0 ? m_pEdit->text().size() - start : end - start);
}

void CEditUI::SetSelAll() {
  if (m_pEdit) m_pEdit->selectAll();
}

QLineEdit* CEditUI::GetNativeEdit() const { return m_pEdit; }

void CEditUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SETFOCUS && m_pEdit) m_pEdit->setFocus(Qt::OtherFocusReason);
  // Keys follow the window's focus: typing must not keep going into a field left behind.
  if (event.Type == UIEVENT_KILLFOCUS && m_pEdit && m_pEdit->hasFocus() && m_pManager && m_pManager->GetPaintWidget())
    m_pManager->GetPaintWidget()->setFocus(Qt::OtherFocusReason);
  if (event.Type == UIEVENT_SETCURSOR) {
    if (m_pManager) m_pManager->SetCursor(IsEnabled() ? UiCursor::IBeam : UiCursor::Arrow);
    return;
  }
  CLabelUI::DoEvent(event);
}

void CEditUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"readonly")
    SetReadOnly(attr::Bool(name, value));
  else if (name == u"password")
    SetPasswordMode(attr::Bool(name, value));
  else if (name == u"maxchar")
    SetMaxChar(attr::Int(name, value));
  else if (name == u"numberonly")
    SetNumberOnly(attr::Bool(name, value));
  else if (name == u"prompttext")
    SetPromptText(value);
  else if (name == u"prompttextcolor")
    m_dwPromptTextColor = attr::Color(name, value), ApplyNativeLook();
  else if (name == u"nativebkcolor")
    m_dwNativeBkColor = attr::Color(name, value), ApplyNativeLook();
  else {
    CLabelUI::SetAttribute(name, value);
    if (name == u"textcolor" || name == u"font") ApplyNativeLook();
  }
}

void CEditUI::PaintBorder(QPainter& painter) {
  const bool focused = IsFocused() || (m_pEdit && m_pEdit->hasFocus());
  PaintBorderIn(painter, focused && m_dwFocusBorderColor ? m_dwFocusBorderColor : m_dwBorderColor);
}

// The native field draws the text; without it (no window yet) the text is painted.
void CEditUI::PaintText(QPainter& painter) {
  if (!m_pEdit) CLabelUI::PaintText(painter);
}

}  // namespace dui
