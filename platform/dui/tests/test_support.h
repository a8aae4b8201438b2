// A Qt application for the test program, a skin-built window that records its notifications,
// and helpers that drive it with synthetic input.
#pragma once
#include <dui/dui.h>

#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

namespace dui::test {

// Folder of the test skins (with a trailing slash).
QString SkinFolder();

class SkinWindow : public WindowImplBase {
 public:
  // skin: a file in the test skin folder, or the skin text itself.
  explicit SkinWindow(QString skin, QString folder = SkinFolder());

  // "type:name" of every notification, in order.
  std::vector<QString> notifications;
  std::function<CControlUI*(const QString&)> factory;
  std::function<void(TNotifyUI&)> onNotify;
  std::function<LRESULT(UINT, WPARAM, LPARAM, bool&)> onMessage;
  bool finalMessageSeen = false;

  void Notify(TNotifyUI& msg) override;
  CControlUI* CreateControl(const QString& className) override;
  CControlUI* Find(const QString& name);
  // Creates the window, shows it and waits for "windowinit"; false when creation failed.
  bool Open(int width = 0, int height = 0);
  // The recorded notifications of one type, as control names.
  std::vector<QString> Of(const QString& type) const;

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  QString m_skin;
  QString m_folder;
};

// Handles events until condition holds or timeoutMs passes.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 3000);
QPoint CenterOf(const CControlUI* control);
void Click(SkinWindow& window, const CControlUI* control, Qt::KeyboardModifiers modifiers = {});
void ClickAt(SkinWindow& window, QPoint point);
void DoubleClick(SkinWindow& window, const CControlUI* control);

}  // namespace dui::test
