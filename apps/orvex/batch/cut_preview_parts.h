// The parts the pro-cut and edge-clipping windows build alike: the frame band over a preview, the
// preview itself, and paging by the arrow keys.
#pragma once

#include <dui/dui.h>

#include "imageviews/image_control_ex2.h"

class RubberBandControl;

// A floating band with a 1-pixel grey border that moves by its edges only and reports its changes
// to window with message 1398.
RubberBandControl* CreateCutBand(HWND window);
// A floating preview of the window kind, without a visible border.
ImageControlEx2* CreateCutPreview(PreviewOwnerKind kind);
// The left and right keys click "ProCut_Preview" and "ProCut_Nextview" while they are enabled;
// false for other keys.
bool ClickPagingButtonForKey(dui::CPaintManagerUI& pm, WPARAM key);
