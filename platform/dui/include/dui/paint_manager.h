// One per window: owns the control tree, routes window messages to controls, sends notifications.
#pragma once
#include <dui/control.h>
#include <dui/messages.h>

#include <QFont>
#include <QImage>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QWidget;

namespace dui {

// Key text to translated text; owned by whoever built it, borrowed by the window library.
using TranslateMap = std::unordered_map<std::u16string, std::u16string>;

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  void Init(HWND hWnd);
  HWND GetPaintWindow() const;
  QWidget* GetPaintWidget() const;

  // Makes root the window's control tree (deleting any previous one) and initialises it.
  bool AttachDialog(CControlUI* root);
  bool InitControls(CControlUI* control, CControlUI* parent = nullptr);
  // Forgets every reference to a control that is going away (focus, capture, timers, groups, names).
  void ReapObjects(CControlUI* control);
  CControlUI* GetRoot() const;
  CControlUI* FindControl(const QString& name) const;
  CControlUI* FindControl(POINT pt) const;
  CControlUI* FindSubControlByName(CControlUI* parent, const QString& name) const;
  void RenameControl(CControlUI* control, const QString& oldName);

  bool AddNotifier(INotifyUI* notifier);
  bool RemoveNotifier(INotifyUI* notifier);
  void SendNotify(TNotifyUI& msg, bool async = false);
  void SendNotify(CControlUI* control, const QString& type, WPARAM wParam = 0, LPARAM lParam = 0, bool async = false);
  bool AddPreMessageFilter(IMessageFilterUI* filter);
  bool RemovePreMessageFilter(IMessageFilterUI* filter);
  bool AddMessageFilter(IMessageFilterUI* filter);
  bool RemoveMessageFilter(IMessageFilterUI* filter);
  // Runs the pre-message filters; true when one consumed the message.
  bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  // Routes a window message to the controls; true when consumed.
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

  bool AddOptionGroup(const QString& group, CControlUI* control);
  std::vector<CControlUI*>* GetOptionGroup(const QString& group);
  void RemoveOptionGroup(const QString& group, CControlUI* control);
  void RemoveAllOptionGroups();

  // Control timers deliver UIEVENT_TIMER to the control, with the id in wParam.
  bool SetTimer(CControlUI* control, UINT id, UINT elapseMs);
  bool KillTimer(CControlUI* control, UINT id);
  void KillTimer(CControlUI* control);
  void RemoveAllTimers();

  CControlUI* GetFocus() const;
  void SetFocus(CControlUI* control);
  bool SetNextTabControl(bool forward = true);
  void SetCapture(CControlUI* control);
  CControlUI* GetCapture() const;
  CControlUI* GetHot() const;
  POINT GetMousePos() const;
  // Applied to the window while a control handles UIEVENT_SETCURSOR.
  void SetCursor(UiCursor cursor);

  SIZE GetInitSize() const;
  void SetInitSize(int cx, int cy);
  RECT GetSizeBox() const;
  void SetSizeBox(RECT box);
  RECT GetCaptionRect() const;
  void SetCaptionRect(RECT caption);
  SIZE GetRoundCorner() const;
  void SetRoundCorner(int cx, int cy);
  SIZE GetMinInfo() const;
  void SetMinInfo(int cx, int cy);
  SIZE GetMaxInfo() const;
  void SetMaxInfo(int cx, int cy);
  DWORD GetDefaultDisabledColor() const;
  DWORD GetDefaultFontColor() const;
  void SetDefaultFontColor(DWORD color);

  // Fonts of the window by id; -1 or an unknown id gives the default font.
  void AddFont(int id, const QString& family, int pixelSize, bool bold, bool underline, bool italic, bool makeDefault);
  const QFont& GetFont(int id) const;
  const QFont& GetDefaultFont() const;

  // Attribute lists applied to every control of a class ("Button") before its own attributes,
  // and named styles a control takes with style="name".
  void AddDefaultAttributeList(const QString& controlClass, const QString& list);
  QString GetDefaultAttributeList(const QString& controlClass) const;
  void AddStyle(const QString& name, const QString& list);
  QString GetStyle(const QString& name) const;

  QString GetResourcePath() const;
  void SetResourcePath(const QString& path);
  QImage GetImage(const QString& file);
  void RemoveImage(const QString& file);
  void RemoveAllImages();

  void Invalidate();
  void Invalidate(const RECT& rc);
  void NeedUpdate();
  bool IsUpdateNeeded() const;
  // Lays the tree out for the current client size when something asked for it.
  void UpdateLayout();
  void Paint(QPainter& painter, const RECT& rcPaint);
  // The window's client area as it would be painted now.
  QImage RenderToImage();
  RECT GetClientRect() const;

  static void SetInstance(const QString& programFolder);
  static QString GetInstancePath();
  static void SetTranslateMap(const TranslateMap* map);
  static bool HasTranslateMap();
  // The translation of key, or a null string when the map has none.
  static QString FindTranslateTextByKey(const QString& key);
  // The translation of text when the map has one, else text itself.
  static QString TranslateText(const QString& text);

 private:
  struct Impl;
  static bool RunFilters(const std::vector<IMessageFilterUI*>& filters, UINT uMsg, WPARAM wParam, LPARAM lParam,
                         LRESULT& lRes);
  void DispatchMouse(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void DispatchKey(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void DeliverAsyncNotifications();
  void SendWindowInit();
  std::unique_ptr<Impl> d;
};

}  // namespace dui
