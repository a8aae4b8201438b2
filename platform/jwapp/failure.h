// The one error value the inside of the library throws; the exported functions turn it
// into their return code.
#pragma once

#include <jwapp/jwapp.h>
#include <win/guarded_export.h>

namespace jwapp {

using win::Failure;

}  // namespace jwapp
