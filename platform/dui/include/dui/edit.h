// A one-line text field: a native line edit placed over the control's rectangle.
#pragma once
#include <dui/native_field.h>

#include <QLineEdit>

namespace dui {

class CEditUI : public CNativeFieldUI {
 public:
  CEditUI() = default;
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  QString GetText() const override;
  void SetText(const QString& text) override;
  bool IsPasswordMode() const;
  void SetPasswordMode(bool password);
  int GetMaxChar() const;
  void SetMaxChar(int maxChar);
  bool IsNumberOnly() const;
  void SetNumberOnly(bool numberOnly);
  void SetSel(int start, int end);
  void SetSelAll();
  void SetAttribute(const QString& name, const QString& value) override;
  // The native widget, for tests and for windows that need its signals.
  QLineEdit* GetNativeEdit() const;

 protected:
  QWidget* CreateNativeField(QWidget* parent) override;
  void ApplyFieldSettings() override;

 private:
  bool m_bPassword = false;
  bool m_bNumberOnly = false;
  int m_nMaxChar = 255;
};

}  // namespace dui
