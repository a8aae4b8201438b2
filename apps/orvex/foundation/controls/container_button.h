// CContainerButton and CContainerOption: containers that behave like a button and an option.
#pragma once

#include <dui/containers.h>

// A skin colour: one leading "#" skipped, then hexadecimal digits up to the first other
// character; 0 (no colour) when there are none.
DWORD ParseSkinColor(const QString& value);

// Skin tags and interface names.

inline constexpr const char* kContainerButtonTag = "ContainerButton";
inline constexpr const char* kContainerOptionTag = "ContainerOption";

class CContainerButton : public dui::CContainerUI {
 public:
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  bool Activate() override;
  void SetEnabled(bool enabled = true) override;
  void DoEvent(dui::TEventUI& event) override;
  void SetAttribute(const QString& name, const QString& value) override;
  void PaintStatusImage(QPainter& painter) override;
  void PaintBorder(QPainter& painter) override;

  UINT GetButtonState() const { return m_uButtonState; }
  QString GetNormalImage() const { return m_sNormalImage; }

 protected:
  // Draws image; empties it when it cannot be drawn so it is not tried again.
  bool DrawStateImage(QPainter& painter, QString& image);

  UINT m_uButtonState = 0;
  DWORD m_dwHotBkColor = 0;
  DWORD m_dwHotTextColor = 0;
  DWORD m_dwPushedTextColor = 0;
  DWORD m_dwFocusedTextColor = 0;
  DWORD m_dwHotBorderColor = 0;
  DWORD m_dwPushedBorderColor = 0;
  QString m_sNormalImage;
  QString m_sHotImage;
  QString m_sHotForeImage;
  QString m_sPushedImage;
  QString m_sFocusedImage;
  QString m_sDisabledImage;
};

class CContainerOption : public CContainerButton {
 public:
  ~CContainerOption() override;
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  void SetManager(dui::CPaintManagerUI* manager, dui::CControlUI* parent, bool init = true) override;
  bool Activate() override;
  void SetEnabled(bool enabled = true) override;
  void SetAttribute(const QString& name, const QString& value) override;
  void PaintStatusImage(QPainter& painter) override;
  void PaintBorder(QPainter& painter) override;
  virtual void Selected(bool selected);

  bool IsSelected() const { return m_bSelected; }
  QString GetGroup() const { return m_sGroupName; }
  void SetGroup(const QString& group);

 protected:
  bool m_bSelected = false;
  QString m_sGroupName;
  DWORD m_dwSelectedBkColor = 0;
  DWORD m_dwSelectedTextColor = 0;
  QString m_sSelectedImage;
  QString m_sSelectedHotImage;
  QString m_sOptionForeImage;
  DWORD m_dwSelectedBorderColor = 0;
};
