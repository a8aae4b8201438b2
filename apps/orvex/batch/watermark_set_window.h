// CWatermarkSetWindow: the watermark editor. It edits g_editWatermark live (a text with face,
// size, colour, angle, alignment and transparency, or a picture with a placement and a
// transparency) and shows it on one page; the batch watermark window opens it and takes the
// record back when it closes with 1.
#pragma once

#include <string>

#include "batch/batch_dialog.h"
#include "batch/page_navigator.h"
#include "imageviews/watermark_settings.h"

class CWatermarkSetWindow : public CBatchDialog, public IPreviewOwner {
 public:
  // The size edit and slider run over sizes as shown on the preview.
  static constexpr int kLargestShownFontSize = 300;

  // skinFile: "WatermarkSetDialog.xml".
  CWatermarkSetWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks = {});

  // Copies settings into g_editWatermark.
  void SetSettings(const WatermarkSettings& settings);
  // The page the preview shows; set before the window is created.
  void SetImagePath(std::u16string path) { m_sImagePath = std::move(path); }
  // The preview takes g_editWatermark, paint mode 8 and its place in the panel.
  void UpdatePreview() override;
  // 0 picture mode, 1 text mode: the record's kind, the groups' states and the transparency.
  void SetWatermarkKind(BYTE kind);
  // "Button_color" shows the record's text colour.
  void UpdateColorButton();

  // Null until "windowinit".
  ImageControlEx2* Preview() const { return m_navigator.Preview(); }

 protected:
  QString GetWindowClassName() const override;
  void OnWindowInit() override;
  void OnClick(const QString& name) override;
  void OnOtherNotify(dui::TNotifyUI& msg) override;
  void EnableInput(bool) override {}

 private:
  // The editor's own colour and picture dialogs where the opener gives none.
  static BatchToolHooks WithOwnChoosers(BatchToolHooks hooks, CWatermarkSetWindow* self);
  void FillFontList();
  void ChoosePicture();
  void ChooseColour();
  void OnItemSelect(const QString& name, int index);
  void OnValueChanged(const QString& name);
  void OnKillFocus(const QString& name);
  void StepTransparency(int step);
  // The shown size typed or dragged, kept to 1 … 300, into the record in page pixels.
  void SetShownFontSize(int shown);
  void ShowTransparency(const QString& slider, const QString& edit);

  PagePreviewNavigator m_navigator;
  std::u16string m_sImagePath;
};
