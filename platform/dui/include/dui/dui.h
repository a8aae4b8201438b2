// Everything a window of the suite needs from the window library.
#pragma once
#include <dui/animation.h>
#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/control.h>
#include <dui/dialog_builder.h>
#include <dui/edit.h>
#include <dui/find_control.h>
#include <dui/list.h>
#include <dui/messages.h>
#include <dui/paint_manager.h>
#include <dui/render.h>
#include <dui/runtime.h>
#include <dui/treeview.h>
#include <dui/types.h>
#include <dui/window.h>
