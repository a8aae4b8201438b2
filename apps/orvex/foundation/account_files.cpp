// Account-data cipher over LibTUL's AES with the installation's account-data key.
#include "account_files.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include <tul/tul.h>
#include <win/text.h>

#include "logger.h"
#include "program_settings.h"
#include "public_data.h"
#include "replace_file.h"

namespace {

// Turns account text into cipher blocks and back, and keeps those blocks in files of the info
// folder. Writing runs from EncryptText to replace_file; reading checks the block length first and
// then goes through DecryptText. Both directions fetch the key from the program settings on each
// call, so a file opens only while the same key is configured. Buffers handed out by the cipher
// are copied into strings and then released with TUL_Free.
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kBlockBytes = 16;

struct TulBlock {
  void operator()(std::uint8_t* block) const { TUL_Free(block); }
};
using TulBuffer = std::unique_ptr<std::uint8_t, TulBlock>;

// An unusable key is refused here rather than read past its end by the cipher.
bool account_key(std::string& key) {
  key = program_settings::text(program_settings::kKeys, program_settings::kAccountDataKey);
  if (key.size() == kKeyBytes) return true;
  g_logger.LogError("[%s--%d]The account-data key in program.ini must be %zu characters", "account_key", __LINE__,
                    kKeyBytes);
  return false;
}

std::string info_file(const std::u16string& fileName) {
  // The name is appended as it is; no separator is put between folder and file.
  return win::utf16_to_utf8(CPublicData::GetInfoPath() + fileName);
}

}  // namespace

int EncryptText(const char* text, std::string& out) {
  std::string key;
  if (!account_key(key)) return TUL_ERROR_AES_ENCRYPT_KEY;
  const int length = text == nullptr ? 0 : static_cast<int>(std::strlen(text));
  int out_length = 0;
  std::uint8_t* cipher = nullptr;
  const int result = TUL_EncAES(reinterpret_cast<const std::uint8_t*>(key.data()), length,
                                reinterpret_cast<const std::uint8_t*>(text), &out_length, &cipher);
  // The buffer is taken over only after success, so an error code returns before anything is
  // owned.
  if (result != 0) return result;
  const TulBuffer owned(cipher);
  // The cipher appends one zero byte after the last block.
  out.assign(reinterpret_cast<const char*>(cipher), static_cast<std::size_t>(out_length - 1));
  return 0;
}

int DecryptText(const std::uint8_t* data, int count, std::string& out) {
  std::string key;
  if (!account_key(key)) return TUL_ERROR_AES_DECRYPT_KEY;
  int out_length = 0;
  std::uint8_t* plain = nullptr;
  const int result = TUL_DecAES(reinterpret_cast<const std::uint8_t*>(key.data()), count, data, &out_length, &plain);
  if (result != 0) return result;
  const TulBuffer owned(plain);
  // Bounded by out_length, so a text without a zero byte is not read past the buffer's end.
  out.assign(reinterpret_cast<const char*>(plain), ::strnlen(reinterpret_cast<const char*>(plain), out_length));
  return 0;
}

int ReadEncryptedFile(const std::u16string& fileName, std::string& out) {
  std::ifstream file(info_file(fileName), std::ios::binary);
  if (!file) return 2;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A cut file's last block would decipher to garbage.
  if (bytes.empty() || bytes.size() % kBlockBytes != 0) return TUL_ERROR_INVALID_DATA_LENGTH;
  std::string text;
  const int result =
      DecryptText(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), text);
  // Decrypting into a local text first is what keeps the caller's string unchanged on failure.
  if (result == 0) out = std::move(text);
  return result;
}

int WriteEncryptedFile(const std::string& text, const std::u16string& fileName) {
  std::string cipher;
  // Encryption comes before the file is touched, so a bad key leaves an earlier file in place.
  if (EncryptText(text.c_str(), cipher) != 0) return 1;
  if (!replace_file(info_file(fileName), cipher, 0600)) return 2;
  return 0;
}
