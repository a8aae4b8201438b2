// Applying the per-device rules to a window's controls.
#include "device_files.h"

#include <algorithm>

#include <dui/control.h>
#include <dui/paint_manager.h>

#include "program_globals.h"
#include "public_data.h"

// Goes through the rules in list order and sets the state of the controls they name in one window.
// A rule is passed over when it does not list the skin file or the window lacks its control. The
// current device comes from g_deviceName, so that must be set beforehand.
void CPublicData::ApplyDeviceUILimit(std::u16string skinFile, dui::CPaintManagerUI* manager,
                                     const std::vector<CDeviceUILimit>* limits) {
  if (manager == nullptr || limits == nullptr) return;
  for (const CDeviceUILimit& rule : *limits) {
    if (std::find(rule.FileName.begin(), rule.FileName.end(), skinFile) == rule.FileName.end()) continue;
    const bool is_listed = std::find(rule.DeviceID.begin(), rule.DeviceID.end(), g_deviceName) != rule.DeviceID.end();
    const bool is_on = rule.value == u"true";
    dui::CControlUI* control = manager->FindControl(QString::fromStdU16String(rule.name));
    if (control == nullptr) continue;
    // With value "true" a listed device gets true and any other gets false; any other value swaps
    // the two.
    const bool state = is_listed ? is_on : !is_on;
    if (rule.function == u"visible") {
      control->SetVisible(state);
    } else if (rule.function == u"enable") {
      control->SetEnabled(state);
    }
  }
}
