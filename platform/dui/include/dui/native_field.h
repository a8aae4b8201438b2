// The frame the edits share: a native Qt field placed over the control's rectangle that follows
// the control's place, state and focus, in the suite's colours.
#pragma once
#include <dui/basic_controls.h>

#include <QPointer>
#include <QWidget>

namespace dui {

class CNativeFieldUI : public CLabelUI {
 public:
  ~CNativeFieldUI() override;
  UINT GetControlFlags() const override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
  void SetEnabled(bool enabled = true) override;
  void SetVisible(bool visible = true) override;
  void SetInternVisible(bool visible = true) override;
  void SetPos(RECT rc, bool needInvalidate = true) override;
  void SetFocus() override;
  bool IsReadOnly() const;
  void SetReadOnly(bool readOnly);
  QString GetPromptText() const;
  void SetPromptText(const QString& text);
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const QString& name, const QString& value) override;
  void PaintBorder(QPainter& painter) override;
  void PaintText(QPainter& painter) override;

 protected:
  CNativeFieldUI();
  // Makes the field as a child of parent, its text set and its signals connected.
  virtual QWidget* CreateNativeField(QWidget* parent) = 0;
  // Gives the field the settings only its own kind has (read-only, prompt, limits).
  virtual void ApplyFieldSettings() = 0;
  // Font, colours, enabled state, then the field's own settings; nothing before the field exists.
  void ApplyNativeLook();
  QWidget* NativeField() const { return m_pField; }

  bool m_bReadOnly = false;
  QString m_sPromptText;

 private:
  void PlaceNativeField();
  // Owned by the paint widget: a window closed by the desktop deletes it before the controls.
  QPointer<QWidget> m_pField;
  DWORD m_dwPromptTextColor = 0xFFAAABB0;
  DWORD m_dwNativeBkColor = 0xFFFFFFFF;
};

namespace detail {

// The owner side of a native field: Tab moves between the window's controls rather than inside
// the field, and the field taking focus gives the control the window's focus.
class FieldFocusLink {
 public:
  explicit FieldFocusLink(CControlUI* owner) : m_owner(owner) {}
  virtual ~FieldFocusLink() = default;
  // The control is going: the field, deleted later, must not call it.
  void Forget() { m_owner = nullptr; }

 protected:
  void MoveTabFocus(bool next);
  void TookFocus();

 private:
  CControlUI* m_owner;
};

template <class Field>
class FocusLinkedField : public Field, public FieldFocusLink {
 public:
  FocusLinkedField(CControlUI* owner, QWidget* parent) : Field(parent), FieldFocusLink(owner) {}

 protected:
  bool focusNextPrevChild(bool next) override {
    MoveTabFocus(next);
    return true;
  }
  void focusInEvent(QFocusEvent* event) override {
    Field::focusInEvent(event);
    TookFocus();
  }
};

}  // namespace detail
}  // namespace dui
