// Ciphers and encodings.
#include <tul/tul.h>

#include "ciphers.h"

// Exposes the ciphers and encodings under C names, passing arguments and tul_error results
// straight through; argument checks are left to the called functions, except for MD5.
int TUL_EncAES(const uint8_t* key, int len, const uint8_t* data, int* outLen, uint8_t** out) {
  return tul::aes_encrypt(key, len, data, outLen, out);
}

int TUL_DecAES(const uint8_t* key, int len, const uint8_t* data, int* outLen, uint8_t** out) {
  return tul::aes_decrypt(key, len, data, outLen, out);
}

int TUL_EncRSA(const char* publicKeyPem, int len, const uint8_t* data, int* outLen, uint8_t** out) {
  return tul::rsa_encrypt(publicKeyPem, len, data, outLen, out);
}

int TUL_DecRSA(const char* privateKeyPem, int len, const uint8_t* data, int* outLen, uint8_t** out) {
  return tul::rsa_decrypt(privateKeyPem, len, data, outLen, out);
}

int TUL_EncBase64(const void* data, int len, char** out, int* outLen) {
  return tul::base64_encode(data, len, out, outLen);
}

int TUL_DecBase64(const char* text, int len, uint8_t** out, int* outLen) {
  return tul::base64_decode(text, len, out, outLen);
}

// Unlike its neighbours this returns a text length, 32 on success and 0 on failure, not an error
// code. A len of 0 is accepted if data is not null.
int TUL_MD5(const void* data, int len, char* buf) {
  if (data == nullptr || buf == nullptr || len < 0) {
    return 0;
  }
  return tul::md5_text(data, static_cast<std::size_t>(len), buf);
}
