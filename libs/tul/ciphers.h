// AES-256-CBC, RSA PKCS#1 v1.5, Base64 and MD5 over byte buffers, in the exact formats
// that stored files and peers of the suite use: a zero IV and zero-filled last block for
// AES, one-line Base64, lower-case MD5 text. Results are library blocks.
#pragma once

#include <cstdint>

namespace tul {

// Each returns a tul_error code; *out is a library block only after 0.
int aes_encrypt(const std::uint8_t* key, int len, const std::uint8_t* data, int* out_len, std::uint8_t** out);
int aes_decrypt(const std::uint8_t* key, int len, const std::uint8_t* data, int* out_len, std::uint8_t** out);
int rsa_encrypt(const char* public_key_pem, int len, const std::uint8_t* data, int* out_len, std::uint8_t** out);
int rsa_decrypt(const char* private_key_pem, int len, const std::uint8_t* data, int* out_len, std::uint8_t** out);
int base64_encode(const void* data, int len, char** out, int* out_len);
int base64_decode(const char* text, int len, std::uint8_t** out, int* out_len);

// The MD5 of `len` bytes as 32 lower-case hexadecimal characters and a zero into text;
// returns 32, or 0 when the digest could not be made.
int md5_text(const void* data, std::size_t len, char* text);

// MD5 fed in parts: finish() writes the text md5_text gives for the parts joined.
class Md5Parts {
 public:
  Md5Parts();
  ~Md5Parts();
  Md5Parts(const Md5Parts&) = delete;
  Md5Parts& operator=(const Md5Parts&) = delete;

  bool add(const void* data, std::size_t len);
  // Returns 32, or 0 when the digest could not be made.
  int finish(char* text);

 private:
  void* context_;
};

}  // namespace tul
