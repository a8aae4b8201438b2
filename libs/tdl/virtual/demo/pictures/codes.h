// The barcodes of the demo's code sheet: EAN-13 bars and QR modules.
#pragma once

#include <string>
#include <vector>

namespace demo {

// The 13-digit number: the 12 digits and their check digit.
std::string ean13_number(const std::string& twelve_digits);

// The 95 modules of an EAN-13 symbol, '1' for a bar, from its 13 digits.
std::string ean13_modules(const std::string& number);

// The modules of a QR code of the text, true for dark, rows of equal length; empty when it
// cannot be encoded.
std::vector<std::vector<bool>> qr_modules(const std::string& text);

}  // namespace demo
