// CPdfListWindow: the ticked pages in a list with a large preview of the selected one, reordered
// with the move buttons of the selected item before they go into a document.
#pragma once

#include <string>
#include <vector>

#include <dui/window.h>

#include "export/page_order.h"

class CMyDuiListviewUI;
class ImageControlEx;
namespace dui {
class CContainerUI;
class CTreeNodeUI;
}  // namespace dui

class CPdfListWindow : public dui::WindowImplBase {
 public:
  CPdfListWindow() = default;
  ~CPdfListWindow() override;

  // The pages in their given order; before ShowModal.
  void SetFileList(const std::vector<std::u16string>& paths);
  // The pages in the user's order; filled when the window closed with 1.
  const std::vector<std::u16string>& GetFileList() const { return m_outputFiles; }

  QString GetWindowClassName() const override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void Notify(dui::TNotifyUI& msg) override;
  dui::CControlUI* CreateControl(const QString& className) override;

 protected:
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void OnWindowInit();
  void OnClick(dui::CControlUI* sender);
  void OnItemSelect(int previous);
  void AddMoveButtons(dui::CTreeNodeUI* node);
  void ShowMoveButtons(dui::CTreeNodeUI* node, bool visible);
  void SelectNode(dui::CTreeNodeUI* node, int select);
  void MoveNode(dui::CControlUI* button, PageMove move);
  void TakeItemHeight();

  CMyDuiListviewUI* m_pList = nullptr;
  std::vector<std::u16string> m_inputFiles;
  std::vector<std::u16string> m_outputFiles;
  dui::CContainerUI* m_pImagePanel = nullptr;
  ImageControlEx* m_pPreview = nullptr;
  int m_nItemHeight = 0;
};
