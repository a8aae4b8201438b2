// EAN-13 encoding (tables of the standard) and QR codes through libqrencode.
#include "codes.h"

#include <qrencode.h>

#include <memory>

namespace demo {
namespace {

// Left-hand digits in odd (A) parity; even parity (B) is the right-hand pattern reversed, and the
// right-hand pattern (C) is A inverted.
const char* const kOddParity[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                    "0110001", "0101111", "0111011", "0110111", "0001011"};
// Which of the six left digits take even parity, by the first digit (1 = even).
const char* const kParityByFirstDigit[10] = {"000000", "001011", "001101", "001110", "010011",
                                             "011001", "011100", "010101", "010110", "011010"};

std::string inverted(std::string pattern) {
  for (char& c : pattern) c = c == '1' ? '0' : '1';
  return pattern;
}

}  // namespace

std::string ean13_number(const std::string& twelve_digits) {
  int sum = 0;
  for (size_t i = 0; i < twelve_digits.size(); ++i) sum += (twelve_digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
  return twelve_digits + char('0' + (10 - sum % 10) % 10);
}

std::string ean13_modules(const std::string& number) {
  std::string modules = "101";
  const char* parity = kParityByFirstDigit[number[0] - '0'];
  for (int i = 1; i <= 6; ++i) {
    std::string odd = kOddParity[number[size_t(i)] - '0'];
    std::string even = inverted(odd);
    modules += parity[i - 1] == '1' ? std::string(even.rbegin(), even.rend()) : odd;
  }
  modules += "01010";
  for (int i = 7; i <= 12; ++i) modules += inverted(kOddParity[number[size_t(i)] - '0']);
  return modules + "101";
}

std::vector<std::vector<bool>> qr_modules(const std::string& text) {
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M),
                                                       QRcode_free);
  std::vector<std::vector<bool>> rows;
  if (!code) return rows;
  for (int y = 0; y < code->width; ++y) {
    rows.emplace_back();
    for (int x = 0; x < code->width; ++x) rows.back().push_back(code->data[y * code->width + x] & 1);
  }
  return rows;
}

}  // namespace demo
