// The frame behaviour every frameless window of the program shares, and two small helpers
// for lists of controls and for drawing in hundredths of a millimetre.
#pragma once

#include <dui/messages.h>

#include <QRect>

#include <vector>

class QPainter;
class QWidget;
namespace dui {
class CControlUI;
class CPaintManagerUI;
}  // namespace dui

// The maximised place (relative to the monitor) and size: the monitor's work area.
void FillMaximizedPlacement(dui::MINMAXINFO& info, const QRect& monitor, const QRect& workArea);

// WM_GETMINMAXINFO: maximising fills the work area of the window's monitor (the primary one
// when the window is on none); the tracking sizes stay. Clears the handled flag.
LRESULT OnGetMinMaxInfo(QWidget* window, LPARAM lParam, bool& bHandled);

// WM_NCHITTEST of a frameless skin window: a point (screen coordinates in lParam) inside the
// skin's caption band drags the window unless it is on a button, an option or a text; points
// outside the band are client points, and so are band points on no control when
// noControlIsCaption is false.
LRESULT CaptionHitTest(QWidget* window, const dui::CPaintManagerUI& manager, LPARAM lParam, bool noControlIsCaption);

// Enables or disables every control of the list that is there, in list order.
void SetControlsEnabled(std::vector<dui::CControlUI*> controls, bool enable);

// One logical unit becomes 0.01 mm on the painter's device times factor, the same in both
// directions.
void SetIsotropicMapping(QPainter& painter, float factor);
