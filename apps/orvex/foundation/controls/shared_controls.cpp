// Making the shared controls by their skin tags.
#include "controls/shared_controls.h"

#include "controls/container_button.h"
#include "controls/slider_ex.h"
#include "controls/tool_flow.h"
#include "controls/ver_layout_pro_cut.h"

#include <dui/animation.h>

namespace {

// Skin tags match in any mix of upper and lower case, so "sliderex" finds the same control as
// "SliderEx".
bool is_tag(const QString& className, const char* tag) {
  return className.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Each call makes a separate object and keeps no pointer to it, so its lifetime is up to the
// caller. A new shared control needs its own tag line here.
dui::CControlUI* CreateSharedControl(const QString& className) {
  if (is_tag(className, kContainerButtonTag)) return new CContainerButton;
  if (is_tag(className, kContainerOptionTag)) return new CContainerOption;
  if (is_tag(className, kSliderExTag)) return new CSliderExUI;
  if (is_tag(className, kVerLayoutUIProCutTag)) return new CVerLayoutUIProCut;
  if (is_tag(className, "AnimLayout")) return new dui::CAnimLayoutUI;
  if (is_tag(className, kToolFlowTag)) return new CToolFlowUI;
  return nullptr;
}
