// AES-128-CBC of the device files through OpenSSL EVP.
#include "device_cipher.h"

#include <memory>

#include <openssl/evp.h>

namespace device_cipher {

namespace {

// Runs AES-128-CBC over a whole text in memory, both ways through one helper. encrypt fills the
// text to whole blocks first, decrypt hands it on unchanged, and run checks the sizes before it
// sets up an OpenSSL context. A refusal or an OpenSSL failure comes back as an empty optional,
// never as partial output.
struct ContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

std::optional<std::string> run(bool is_encrypt, std::string_view input, std::string_view key) {
  // The upper limit keeps the length within the int that EVP_CipherUpdate takes.
  if (key.size() != kKeyBytes || input.size() % kBlockBytes != 0 || input.size() > 0x7FFF'0000u) return std::nullopt;
  const std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
  const auto* key_bytes = reinterpret_cast<const unsigned char*>(key.data());
  if (context == nullptr ||
      EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key_bytes, key_bytes, is_encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
    return std::nullopt;
  }
  // With padding off the output is exactly as long as the input, so the final call needs no extra
  // block.
  std::string output(input.size(), '\0');
  int produced = 0;
  // Empty input skips the update and yields an empty string, which is a success.
  if (!input.empty() &&
      EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(output.data()), &produced,
                       reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size())) != 1) {
    return std::nullopt;
  }
  int final_bytes = 0;
  if (EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(output.data()) + produced, &final_bytes) !=
      1) {
    return std::nullopt;
  }
  output.resize(static_cast<std::size_t>(produced + final_bytes));
  return output;
}

}  // namespace

std::optional<std::string> encrypt(std::string_view plain, std::string_view key) {
  std::string padded(plain);
  // Rounds up: 17 bytes become 32, while 16 and 0 stay as they are. The true length is not stored.
  padded.resize((padded.size() + kBlockBytes - 1) / kBlockBytes * kBlockBytes, '\0');
  return run(true, padded, key);
}

std::optional<std::string> decrypt(std::string_view cipher, std::string_view key) { return run(false, cipher, key); }

}  // namespace device_cipher
