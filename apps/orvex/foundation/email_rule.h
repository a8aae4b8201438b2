// The e-mail rule of the forms that ask for an address.
#pragma once

#include <string>

// 1 to 256 UTF-16 units matching, as a whole, local@domain with at least one dot in the domain.
bool IsValidEMailAddress(const std::u16string& address);
