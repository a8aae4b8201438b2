#pragma once
// A one-line text field: a native line edit placed over the control's rectangle.
#include <dui/basic_controls.h>

#include <QLineEdit>
#include <QPointer>

namespace dui {

class CEditUI : public CLabelUI {
 public:
  CEditUI();
  ~CEditUI() override;
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  UINT GetControlFlags() const override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
  QString GetText() const override;
  void SetText(const QString& text) override;
  void SetEnabled(bool enabled = true) override;
  void SetVisible(bool visible = true) override;
  void SetInternVisible(bool visible = true) override;
  void SetPos(RECT rc, bool needInvalidate = true) override;
  void SetFocus() override;
  bool IsReadOnly() const;
  void SetReadOnly(bool readOnly);
  bool IsPasswordMode() const;
  void SetPasswordMode(bool password);
  int GetMaxChar() const;
  void SetMaxChar(int maxChar);
  bool IsNumberOnly() const;
  void SetNumberOnly(bool numberOnly);
  QString GetPromptText() const;
  void SetPromptText(const QString& text);
  void SetSel(int start, int end);
  void SetSelAll();
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const QString& name, const QString& value) override;
  void PaintBorder(QPainter& painter) override;
  void PaintText(QPainter& painter) override;
  // The native widget, for tests and for windows that need its signals.
  QLineEdit* GetNativeEdit() const;

 private:
  void CreateNativeEdit();
  void ApplyNativeLook();
  void PlaceNativeEdit();
  // Owned by the paint widget: a window closed by the desktop deletes it before the controls.
  QPointer<QLineEdit> m_pEdit;
  bool m_bReadOnly = false;
  bool m_bPassword = false;
  bool m_bNumberOnly = false;
  int m_nMaxChar = 255;
  QString m_sPromptText;
  DWORD m_dwPromptTextColor = 0xFFAAABB0;
  DWORD m_dwNativeBkColor = 0xFFFFFFFF;
};

}  // namespace dui
