// The single-page conversion's dialog: an empty step, then it closes.
#include "imageviews/dlg_change_one_modal.h"

using namespace std::chrono_literals;

CDlgChangeOneModal::CDlgChangeOneModal(QString skinFile, IAuxProcessOwner* owner)
    : AuxProgressDialog(std::move(skinFile), owner, 200ms) {}

AuxProgressDialog::Step CDlgChangeOneModal::StepOfMode() {
  return {[] {}, 0ms};
}
