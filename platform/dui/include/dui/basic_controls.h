// Text, buttons, options, check boxes, progress bars and sliders.
#pragma once
#include <dui/control.h>

namespace dui {

// Declares the leaf controls that show text or a value, built as one inheritance tree: the label
// is the root, buttons, options and check boxes extend it on one branch, progress bars and sliders
// on the other. A class changes its look by overriding single paint steps of CControlUI, such as
// the status image or the border, and inherits the rest. Input arrives through DoEvent or
// Activate, and skin settings through SetAttribute as name and value strings. State sits in
// protected fields that derived classes share, so a change to a label or button field reaches
// every class below it.
class CLabelUI : public CControlUI {
 public:
  CLabelUI();
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  void SetText(const QString& text) override;
  UINT GetTextStyle() const;
  void SetTextStyle(UINT style);
  DWORD GetTextColor() const;
  void SetTextColor(DWORD color);
  DWORD GetDisabledTextColor() const;
  void SetDisabledTextColor(DWORD color);
  int GetFont() const;
  void SetFont(int index);
  RECT GetTextPadding() const;
  void SetTextPadding(RECT padding);
  bool IsAutoCalcWidth() const;
  void SetAutoCalcWidth(bool autoWidth);
  SIZE EstimateSize(SIZE available) override;
  void SetAttribute(const QString& name, const QString& value) override;
  void PaintText(QPainter& painter) override;
  // An elided text shows in full as the tool tip when no tool tip is set.
  QString GetToolTip() const override;

 protected:
  // Paints m_sText in color inside the text rectangle.
  void PaintTextIn(QPainter& painter, DWORD color);
  // Works out to 0x0024: one line, centred vertically. DT_LEFT and DT_TOP are 0 and cannot be
  // tested as bits, so left alignment means that neither DT_CENTER nor DT_RIGHT is set.
  UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
  DWORD m_dwTextColor = 0;
  DWORD m_dwDisabledTextColor = 0;
  // Starts at -1, which is below any zero-based index and so cannot be mistaken for font 0.
  int m_iFont = -1;
  RECT m_rcTextPadding{};
  bool m_bAutoCalcWidth = false;
  // Not mutable, so the const GetToolTip can read it but not refresh it; a non-const method has to
  // keep it current.
  bool m_bTextElided = false;
};

// Word-wrapped text of any number of lines.
class CTextUI : public CLabelUI {
 public:
  CTextUI();
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
};

class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  UINT GetControlFlags() const override;
  // COptionUI overrides this again, so activating through a CControlUI pointer also reaches the
  // selection logic of an option.
  bool Activate() override;
  void SetEnabled(bool enabled = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const QString& name, const QString& value) override;
  void PaintBkColor(QPainter& painter) override;
  void PaintStatusImage(QPainter& painter) override;
  void PaintText(QPainter& painter) override;
  void PaintBorder(QPainter& painter) override;
  UINT GetButtonState() const;

  QString GetNormalImage() const;
  void SetNormalImage(const QString& image);
  void SetHotImage(const QString& image);
  void SetPushedImage(const QString& image);
  void SetFocusedImage(const QString& image);
  void SetDisabledImage(const QString& image);
  void SetHotBkColor(DWORD color);
  void SetPushedBkColor(DWORD color);
  void SetHotTextColor(DWORD color);
  void SetPushedTextColor(DWORD color);
  void SetFocusedTextColor(DWORD color);

 protected:
  UINT m_uButtonState = 0;
  DWORD m_dwHotBkColor = 0;
  DWORD m_dwPushedBkColor = 0;
  // Like the hot and pushed border colours and the hot and pushed fore images, this has no setter
  // of its own, so outside callers depend on SetAttribute to reach it.
  DWORD m_dwDisabledBkColor = 0;
  DWORD m_dwHotTextColor = 0;
  DWORD m_dwPushedTextColor = 0;
  DWORD m_dwFocusedTextColor = 0;
  DWORD m_dwHotBorderColor = 0;
  DWORD m_dwPushedBorderColor = 0;
  QString m_sNormalImage;
  QString m_sHotImage;
  QString m_sHotForeImage;
  QString m_sPushedImage;
  QString m_sPushedForeImage;
  QString m_sFocusedImage;
  QString m_sDisabledImage;
};

// A toggle, or one member of a group of which exactly one is selected.
// "click" is sent before the selection changes; "selectchanged" after.
class COptionUI : public CButtonUI {
 public:
  ~COptionUI() override;
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
  // A "click" handler that calls IsSelected still sees the old state, because the selection
  // changes only afterwards.
  bool Activate() override;
  void SetEnabled(bool enabled = true) override;
  QString GetGroup() const;
  void SetGroup(const QString& group);
  bool IsSelected() const;
  // The virtual point through which selection changes, so a derived class can react here. With
  // triggerEvent false the state can be set from code without announcing it, which keeps a handler
  // from answering its own change.
  virtual void Selected(bool selected, bool triggerEvent = true);
  void SetAttribute(const QString& name, const QString& value) override;
  void PaintBkColor(QPainter& painter) override;
  void PaintStatusImage(QPainter& painter) override;
  void PaintText(QPainter& painter) override;
  void PaintBorder(QPainter& painter) override;
  QString GetSelectedImage() const;
  void SetSelectedImage(const QString& image);
  void SetSelectedTextColor(DWORD color);
  void SetSelectedBkColor(DWORD color);

 protected:
  bool m_bSelected = false;
  // Only the group's name is kept, not its members, so clearing the other options of the group
  // takes a look-up outside this object.
  QString m_sGroupName;
  DWORD m_dwSelectedBkColor = 0;
  DWORD m_dwSelectedTextColor = 0;
  DWORD m_dwSelectedBorderColor = 0;
  QString m_sSelectedImage;
  QString m_sSelectedHotImage;
  QString m_sSelectedForeImage;
};

// An option without a group; draws its own box and tick when the skin gives no images.
class CCheckBoxUI : public COptionUI {
 public:
  CCheckBoxUI();
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  bool GetCheck() const;
  // The class has no field for the tick: checked and selected are the same m_bSelected of
  // COptionUI, and triggerEvent has the same role as in Selected.
  void SetCheck(bool check, bool triggerEvent = true);
  void PaintStatusImage(QPainter& painter) override;
  void PaintBkColor(QPainter& painter) override;
  void PaintBorder(QPainter& painter) override;
};

// Keeps a value within a range and derives the filled rectangle from it on demand, so no bar
// geometry is stored that could go stale.
class CProgressUI : public CLabelUI {
 public:
  CProgressUI();
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  bool IsHorizontal() const;
  void SetHorizontal(bool horizontal = true);
  int GetMinValue() const;
  void SetMinValue(int value);
  int GetMaxValue() const;
  void SetMaxValue(int value);
  int GetValue() const;
  void SetValue(int value);
  DWORD GetForeColor() const;
  void SetForeColor(DWORD color);
  void SetAttribute(const QString& name, const QString& value) override;
  void PaintStatusImage(QPainter& painter) override;

 protected:
  // The filled part of the bar for the current value.
  RECT FilledRect() const;
  bool m_bHorizontal = true;
  // With the default range of 0 to 100 the value reads as a percentage. The limits are set by
  // separate calls, so order matters when both move: from 0..100 to 200..300, setting the maximum
  // first passes through 0..300, while setting the minimum first would pass through 200..100.
  int m_nMin = 0;
  int m_nMax = 100;
  int m_nValue = 0;
  DWORD m_dwForeColor = 0;
};

// A progress bar with a thumb: value, limits and direction are the inherited fields, and only the
// thumb, the step and the dragging are added.
class CSliderUI : public CProgressUI {
 public:
  CSliderUI();
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  UINT GetControlFlags() const override;
  void SetEnabled(bool enabled = true) override;
  int GetChangeStep() const;
  // With limits 0 and 100 and a step of 5, GetRealValue yields 0, 5, 10 and so on up to 100.
  void SetChangeStep(int step);
  SIZE GetThumbSize() const;
  void SetThumbSize(SIZE size);
  // No thumb position is stored, so the rectangle has to follow from the value, the limits and the
  // thumb size.
  RECT GetThumbRect() const;
  UINT GetThumbState() const;
  // The value snapped to the change step inside [min, max].
  int GetRealValue(int value) const;
  bool IsSendMove() const;
  void SetCanSendMove(bool send);
  QString GetThumbImage() const;
  void SetThumbImage(const QString& image);
  void SetThumbHotImage(const QString& image);
  void SetThumbPushedImage(const QString& image);
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const QString& name, const QString& value) override;
  void PaintBkColor(QPainter& painter) override;
  void PaintStatusImage(QPainter& painter) override;

 protected:
  // The way back from a mouse position to a value. It is const and leaves m_nValue alone, so the
  // caller has to store the result.
  int ValueFromPoint(POINT pt) const;
  RECT RailRect() const;
  SIZE m_szThumb{14, 14};
  UINT m_uThumbState = 0;
  int m_nStep = 1;
  bool m_bSendMove = false;
  QString m_sThumbImage;
  QString m_sThumbHotImage;
  QString m_sThumbPushedImage;
};

}  // namespace dui
