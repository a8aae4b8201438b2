// CSliderExUI: a slider with two independent thumbs on one rail.
#pragma once

#include <dui/basic_controls.h>

inline constexpr const char* kSliderExTag = "SliderEx";

// "valuechanged" wParam: a thumb being dragged, a thumb released.
inline constexpr WPARAM kSliderDragging = 9;
inline constexpr WPARAM kSliderReleased = 14;

class CSliderExUI : public dui::CSliderUI {
 public:
  CSliderExUI();
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  void SetEnabled(bool enabled = true) override;
  void DoEvent(dui::TEventUI& event) override;
  void SetAttribute(const QString& name, const QString& value) override;
  void PaintStatusImage(QPainter& painter) override;

  int GetValue() const { return m_nValue; }
  int GetValue1() const { return m_nValue1; }
  void SetValue(int value);
  void SetValue1(int value);
  // Each limit applies only when inside the range.
  void SetValueLimits(int upper, int lower);
  void SetNotifyWhileDragging(bool notify);
  UINT GetThumbState() const { return m_uThumbState; }
  void SetThumbState(UINT state);
  UINT GetThumb1State() const { return m_uThumb1State; }
  void SetThumb1State(UINT state);
  RECT GetThumb1Rect() const;

 private:
  // The value under point for a thumb of the given size, snapped and limited.
  int ValueFromPointFor(POINT point, SIZE thumb) const;
  void PaintThumb(QPainter& painter, const RECT& thumb, UINT state, QString& normal, QString& hot, QString& pushed,
                  QString& disabled);

  SIZE m_szThumb1{10, 10};
  UINT m_uThumb1State = 0;
  QString m_sThumb1Image;
  QString m_sThumb1HotImage;
  QString m_sThumb1PushedImage;
  QString m_sThumbDisabledImage;
  QString m_sThumb1DisabledImage;
  int m_nValue1 = 0;
  int m_nUpperLimit = 0;
  int m_nLowerLimit = 0;
  bool m_bLimitsOn = false;
  bool m_bNotifyWhileDragging = false;
};
