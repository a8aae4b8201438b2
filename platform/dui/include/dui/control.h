// The base of every control: geometry, state, attributes, events and painting.
#pragma once
#include <dui/types.h>

#include <QString>
#include <functional>

class QPainter;

namespace dui {

class CPaintManagerUI;

// Text layout flags used by label-like controls (same values the skins' code-set styles use).
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Border line styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;

// Control flags.
inline constexpr UINT UIFLAG_TABSTOP = 0x01;
inline constexpr UINT UIFLAG_SETCURSOR = 0x02;

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  virtual QString GetClass() const;
  virtual void* GetInterface(const QString& name);
  virtual UINT GetControlFlags() const;
  virtual bool Activate();
  virtual CPaintManagerUI* GetManager() const;
  virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);
  virtual CControlUI* GetParent() const;

  QString GetName() const;
  void SetName(const QString& name);
  virtual QString GetText() const;
  virtual void SetText(const QString& text);
  virtual QString GetToolTip() const;
  virtual void SetToolTip(const QString& text);
  QString GetUserData() const;
  void SetUserData(const QString& text);
  std::uintptr_t GetTag() const;
  void SetTag(std::uintptr_t tag);

  DWORD GetBkColor() const;
  void SetBkColor(DWORD color);
  QString GetBkImage() const;
  void SetBkImage(const QString& image);
  QString GetForeImage() const;
  void SetForeImage(const QString& image);
  DWORD GetBorderColor() const;
  void SetBorderColor(DWORD color);
  DWORD GetFocusBorderColor() const;
  void SetFocusBorderColor(DWORD color);
  int GetBorderSize() const;
  void SetBorderSize(int size);
  RECT GetBorderSizes() const;  // per side; all zero means "use GetBorderSize on every side"
  void SetBorderSizes(RECT sizes);
  int GetBorderStyle() const;
  void SetBorderStyle(int style);
  SIZE GetBorderRound() const;
  void SetBorderRound(SIZE round);

  virtual const RECT& GetPos() const;
  virtual void SetPos(RECT rc, bool needInvalidate = true);
  virtual int GetWidth() const;
  virtual int GetHeight() const;
  RECT GetPadding() const;
  void SetPadding(RECT padding);
  SIZE GetFixedXY() const;  // offset of a floating control inside its parent
  void SetFixedXY(SIZE xy);
  int GetFixedWidth() const;
  void SetFixedWidth(int cx);
  int GetFixedHeight() const;
  void SetFixedHeight(int cy);
  int GetMinWidth() const;
  void SetMinWidth(int cx);
  int GetMaxWidth() const;
  void SetMaxWidth(int cx);
  int GetMinHeight() const;
  void SetMinHeight(int cy);
  int GetMaxHeight() const;
  void SetMaxHeight(int cy);
  virtual SIZE EstimateSize(SIZE available);
  bool IsFloat() const;
  void SetFloat(bool isFloat);

  virtual bool IsVisible() const;  // own flag and every ancestor's
  bool IsOwnVisible() const;
  virtual void SetVisible(bool visible = true);
  virtual void SetInternVisible(bool visible = true);
  virtual bool IsEnabled() const;
  virtual void SetEnabled(bool enabled = true);
  virtual bool IsMouseEnabled() const;
  virtual void SetMouseEnabled(bool enabled = true);
  virtual bool IsKeyboardEnabled() const;
  virtual void SetKeyboardEnabled(bool enabled = true);
  virtual bool IsFocused() const;
  virtual void SetFocus();
  virtual bool IsContextMenuUsed() const;
  virtual void SetContextMenuUsed(bool used);
  UiCursor GetCursor() const;
  void SetCursor(UiCursor cursor);

  // The topmost visible control under pt in this subtree (mouse-enabled ones only when requested).
  virtual CControlUI* FindControlAt(POINT pt, bool mouseEnabledOnly);
  // Calls visit for this control and every descendant, parents first; stops when visit returns true.
  virtual CControlUI* FindControlIf(const std::function<bool(CControlUI*)>& visit);

  void Invalidate();
  bool IsUpdateNeeded() const;
  void NeedUpdate();
  void NeedParentUpdate();
  DWORD GetAdjustColor(DWORD color) const;

  virtual void Init();
  virtual void DoInit();
  // Entry point for events: lets the window's listeners see it, then DoEvent.
  void Event(TEventUI& event);
  virtual void DoEvent(TEventUI& event);

  virtual void SetAttribute(const QString& name, const QString& value);
  // Applies a list written as  name="value" name2="value2".
  CControlUI* ApplyAttributeList(const QString& list);

  virtual void DoPaint(QPainter& painter, const RECT& rcPaint);
  virtual void PaintBkColor(QPainter& painter);
  virtual void PaintBkImage(QPainter& painter);
  virtual void PaintStatusImage(QPainter& painter);
  virtual void PaintText(QPainter& painter);
  virtual void PaintBorder(QPainter& painter);
  // Draws an image description ("file='a.png' source='…' dest='…'", or a bare file name) over the
  // control's rectangle; false when nothing could be drawn.
  bool DrawImage(QPainter& painter, const QString& image, const QString& modify = QString());

 protected:
  void PaintBorderIn(QPainter& painter, DWORD color);
  void SendNotify(const QString& type, WPARAM wParam = 0, LPARAM lParam = 0, bool async = false);

  CPaintManagerUI* m_pManager = nullptr;
  CControlUI* m_pParent = nullptr;
  QString m_sName;
  QString m_sText;
  QString m_sToolTip;
  QString m_sUserData;
  std::uintptr_t m_pTag = 0;
  bool m_bUpdateNeeded = true;
  bool m_bVisible = true;
  bool m_bInternVisible = true;
  bool m_bEnabled = true;
  bool m_bMouseEnabled = true;
  bool m_bKeyboardEnabled = true;
  bool m_bFocused = false;
  bool m_bFloat = false;
  bool m_bMenuUsed = false;
  UiCursor m_cursor = UiCursor::Arrow;
  RECT m_rcItem{};
  RECT m_rcPadding{};
  SIZE m_cXY{};
  SIZE m_cxyFixed{};
  SIZE m_cxyMin{};
  SIZE m_cxyMax{9999, 9999};
  RECT m_rcPaint{};
  DWORD m_dwBackColor = 0;
  DWORD m_dwBorderColor = 0;
  DWORD m_dwFocusBorderColor = 0;
  int m_nBorderSize = 0;
  int m_nBorderStyle = PS_SOLID;
  RECT m_rcBorderSize{};
  SIZE m_cxyBorderRound{};
  QString m_sBkImage;
  QString m_sForeImage;
};

}  // namespace dui
