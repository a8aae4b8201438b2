// A multi-line plain-text field: a native text editor placed over the control's rectangle.
#pragma once
#include <dui/native_field.h>

#include <QPlainTextEdit>

namespace dui {

class CRichEditUI : public CNativeFieldUI {
 public:
  CRichEditUI();
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  QString GetText() const override;
  void SetText(const QString& text) override;
  // The most UTF-16 units the field takes; longer text is cut where it is typed or pasted.
  int GetMaxChar() const;
  void SetMaxChar(int maxChar);
  void SetAttribute(const QString& name, const QString& value) override;
  // The native widget, for tests and for windows that need its signals.
  QPlainTextEdit* GetNativeEdit() const;

 protected:
  QWidget* CreateNativeField(QWidget* parent) override;
  void ApplyFieldSettings() override;

 private:
  void OnNativeTextChanged();
  int m_nMaxChar = 32767;
};

}  // namespace dui
