// CPopProCutDialog: the introduction popup of the pro-cut and edge-clipping windows, shown once
// per tool: the tool's panel, its tutorial link and OK.
#pragma once

#include <functional>
#include <string>

#include <dui/window.h>

class CPopProCutDialog : public dui::WindowImplBase {
 public:
  static constexpr int kFromEdgeClipping = 0;
  static constexpr int kFromProCut = 1;
  // Opened from edge clipping the window is this much taller than the skin.
  static constexpr int kEdgeClippingExtraHeight = 80;

  // openLink: opens a tutorial link; empty for the desktop's default application.
  explicit CPopProCutDialog(std::function<bool(const std::u16string& link)> openLink = {});

  // Before Create: 0 edge clipping, 1 pro-cut.
  void SetOpenedFrom(int from) { m_nOpenedFrom = from; }
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;

 private:
  void OnWindowInit();

  std::function<bool(const std::u16string& link)> m_openLink;
  int m_nOpenedFrom = kFromEdgeClipping;
};

// The tutorial link of a tool (CPopProCutDialog's kinds) in the variant of the region flag.
std::u16string TutorialLink(int from, bool overseas);
// Opens a tutorial link when it is an http or https address; false otherwise or when it failed.
bool OpenTutorialLink(const std::u16string& link);
// A message over owner naming link, which nothing on the system could open.
void SayNothingOpened(HWND owner, const std::u16string& link);
// OpenTutorialLink, and SayNothingOpened when it fails.
void OpenTutorialLinkOrSay(HWND owner, const std::u16string& link);

// Shows the popup modally over owner once: while flag is set; afterwards flag and the settings
// key (ShowProCutDetail or ShowEdgeClippingDetail) are 0.
void ShowToolIntroductionOnce(HWND owner, int from, int& flag);
