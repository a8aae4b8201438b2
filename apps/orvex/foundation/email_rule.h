// The rule a notice or report e-mail address must meet.
#pragma once

#include <string>

// 1 to 256 UTF-16 units matching, as a whole, local@domain with at least one dot in the domain.
bool IsValidEMailAddress(const std::u16string& address);
