// The cipher of the device files: AES-128-CBC, key and IV the same 16 bytes, no padding of
// its own (the plain text is zero-filled to whole blocks).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace device_cipher {

inline constexpr std::size_t kKeyBytes = 16;
inline constexpr std::size_t kBlockBytes = 16;

// Nothing when the key is not 16 bytes or OpenSSL fails. encrypt zero-fills the plain text
// to whole blocks; decrypt refuses a text that is not whole blocks.
std::optional<std::string> encrypt(std::string_view plain, std::string_view key);
std::optional<std::string> decrypt(std::string_view cipher, std::string_view key);

}  // namespace device_cipher
