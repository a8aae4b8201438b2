// A skin window holding every shared control, with a stand-in image view that owns a band,
// recording notifications and the band's change messages.
#pragma once

#include <dui/window.h>

#include <QString>
#include <vector>

#include "controls/container_button.h"
#include "controls/rubber_band.h"
#include "controls/rubber_band_view.h"
#include "controls/slider_ex.h"
#include "controls/ver_layout_pro_cut.h"

namespace controls_test {

inline constexpr UINT kBandMessage = 1398;

// What an image view offers the band and the cut lines, and nothing else.
class StandInView : public dui::CContainerUI, public IRubberBandView {
 public:
  QString GetClass() const override { return QStringLiteral("StandInViewUI"); }
  void* GetInterface(const QString& name) override;
  dui::CControlUI* GetViewControl() override { return this; }
  RubberBandControl* GetRubberBand() override { return band; }
  void MarkSelectionChanged() override { ++selection_changes; }

  RubberBandControl* band = nullptr;
  int selection_changes = 0;
};

struct Notification {
  QString type;
  QString sender;
  WPARAM wParam;
};

struct BandMessage {
  WPARAM band;
  LPARAM cause;
};

class ControlsDemoWindow : public dui::WindowImplBase {
 public:
  void Notify(dui::TNotifyUI& msg) override;
  dui::CControlUI* CreateControl(const QString& className) override;
  bool Open();
  template <typename T>
  T* Find(const QString& name) {
    return static_cast<T*>(m_pm.FindControl(name));
  }
  std::vector<QString> Of(const QString& type) const;

  std::vector<Notification> notifications;
  std::vector<BandMessage> band_messages;

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("ControlsDemo"); }
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
};

// Handles messages until the posted ones so far have arrived.
void Settle();

}  // namespace controls_test
