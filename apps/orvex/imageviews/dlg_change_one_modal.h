// The single-page conversion's dialog: shown for a moment, it has no work of its own.
#pragma once

#include "imageviews/aux_progress_dialog.h"

class CDlgChangeOneModal : public AuxProgressDialog {
 public:
  CDlgChangeOneModal(QString skinFile, IAuxProcessOwner* owner);

 protected:
  Step StepOfMode() override;
};
