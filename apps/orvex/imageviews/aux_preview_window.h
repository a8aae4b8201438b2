// CAuxPreviewWindow: the modal "effect preview" of an edge preview's result, fitted once into
// its panel and centred.
#pragma once

#include <dui/dui.h>

#include <opencv2/core/mat.hpp>

class ImageControlEx3;

class CAuxPreviewWindow : public dui::WindowImplBase {
 public:
  static constexpr UINT kRepaintMessage = 1329;
  // Room kept free beside the image across the panel.
  static constexpr int kPanelMargin = 30;

  // The opener owns the window: it creates it with its own window as parent and deletes it.
  explicit CAuxPreviewWindow(QString skinFile);

  // After Create, before ShowModal.
  void SetPreviewImage(cv::Mat image) { m_preview = image.clone(); }
  // notice: only the panel's notice text; else fits and centres the view.
  void RefreshImageLayout(bool notice);
  ImageControlEx3* GetView() const { return m_view; }

  // The size an image of imageSize is shown at in a panel of panelSize: shrunk to fit, never
  // enlarged; 0 x 0 without image.
  static SIZE FitImageSize(SIZE panelSize, SIZE imageSize);

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  void Notify(dui::TNotifyUI& msg) override;
  void OnFinalMessage(HWND hWnd) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void OnWindowInit();

  const QString m_skinFile;
  cv::Mat m_preview;
  ImageControlEx3* m_view = nullptr;
  dui::CControlUI* m_panel = nullptr;
};
