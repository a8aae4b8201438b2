// Protecting the access token with AES-256-GCM under a per-user key.
#include "account_token.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <win/text.h>

#include "conctrl_ini.h"
#include "logger.h"
#include "public_data.h"

namespace {

// Seals the access token for the ini file and opens it again at load. Saving goes from UTF-8 text
// through seal to base64; loading runs the same steps backwards. The sealed bytes are laid out as
// nonce, cipher text, tag, and seal and open_sealed must agree on that order. Saving may create
// the key file, while loading only reads it.
constexpr std::size_t kKeyBytes = 32;
// 12 bytes is GCM's default nonce length in OpenSSL, so neither direction sets a length; another
// size here would need that extra call.
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
using Key = std::array<unsigned char, kKeyBytes>;

struct ContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

std::string key_file() { return win::utf16_to_utf8(CPublicData::GetInfoPath()) + "TokenKey.bin"; }

std::optional<Key> read_key() {
  Key key{};
  const int descriptor = ::open(key_file().c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  // A key file shorter than 32 bytes counts as no key rather than yielding one filled up with
  // zeros.
  const bool is_whole = ::read(descriptor, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ::close(descriptor);
  return is_whole ? std::optional<Key>(key) : std::nullopt;
}

// The user's key, made on first use; O_EXCL so two processes never make two different keys.
std::optional<Key> user_key() {
  if (auto key = read_key()) return key;
  Key key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::nullopt;
  const int descriptor = ::open(key_file().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // Creation also fails when another process made the file in the meantime, so that process's key
  // is read and used instead of the one drawn here.
  if (descriptor < 0) return read_key();
  const bool is_written = ::write(descriptor, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ::close(descriptor);
  // A partly written file is removed; left behind, it would be refused by read_key and would also
  // block O_EXCL on each later try.
  if (!is_written) {
    ::unlink(key_file().c_str());
    return std::nullopt;
  }
  return key;
}

std::string base64(const std::string& bytes) {
  // Four characters for each started group of three bytes, plus one because EVP_EncodeBlock ends
  // its output with a zero. 68 bytes need 4 * 23 + 1 = 93, and the resize below trims the text to
  // 92.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::optional<std::string> unbase64(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::string bytes(text.size() / 4 * 3, '\0');
  const int length =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (length < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as decoded zero bytes. For 92 characters ending in one "=" it
  // returns 69, and taking off the padding gives the 68 bytes that were encoded; without this the
  // tag would be read from the wrong place.
  std::size_t padding = 0;
  while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return bytes;
}

// GCM cipher text is as long as its plain text, so the full size is known beforehand: a 40-byte
// token gives 12 + 40 + 16 = 68 bytes.
std::optional<std::string> seal(const Key& key, const std::string& plain) {
  std::string sealed(kNonceBytes + plain.size() + kTagBytes, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  const Context context(EVP_CIPHER_CTX_new());
  int produced = 0;
  int final_bytes = 0;
  // The order matters: the nonce is drawn into the front of the output before the init call reads
  // it there, and the tag exists only after the final call. A fresh nonce on each save keeps one
  // from being reused under the same key.
  const bool is_sealed =
      context != nullptr && RAND_bytes(out, kNonceBytes) == 1 &&
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), out) == 1 &&
      EVP_EncryptUpdate(context.get(), out + kNonceBytes, &produced,
                        reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(context.get(), out + kNonceBytes + produced, &final_bytes) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, out + kNonceBytes + plain.size()) == 1;
  return is_sealed ? std::optional<std::string>(sealed) : std::nullopt;
}

std::optional<std::string> open_sealed(const Key& key, const std::string& sealed) {
  // 28 bytes is the least a sealed text can have, an empty plain text; the check also keeps the
  // subtraction below from wrapping around.
  if (sealed.size() < kNonceBytes + kTagBytes) return std::nullopt;
  const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
  const std::size_t length = sealed.size() - kNonceBytes - kTagBytes;
  std::string plain(length, '\0');
  std::array<unsigned char, kTagBytes> tag{};
  std::copy_n(in + kNonceBytes + length, kTagBytes, tag.begin());
  const Context context(EVP_CIPHER_CTX_new());
  int produced = 0;
  int final_bytes = 0;
  // The tag has to be set before the final call, which does the comparison. Until that succeeds
  // the decrypted bytes are unverified, so they leave this function only when the whole chain
  // holds.
  const bool is_open =
      context != nullptr && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), in) == 1 &&
      EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &produced, in + kNonceBytes,
                        static_cast<int>(length)) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + produced, &final_bytes) == 1;
  return is_open ? std::optional<std::string>(plain) : std::nullopt;
}

}  // namespace

int SaveAccountToken(const std::u16string& token) {
  // Clearing needs no key, so logging out works even when the key file cannot be read or made.
  if (token.empty()) return g_conctrlIni.SetString(u"UserInfo", u"Token", u"");
  const auto key = user_key();
  const auto sealed = key ? seal(*key, win::utf16_to_utf8(token)) : std::nullopt;
  if (!sealed) {
    g_logger.LogError("[%s--%d]The access token could not be protected", "SaveAccountToken", __LINE__);
    // The ini value is not touched on this path; a token stored earlier stays there.
    return 0;
  }
  return g_conctrlIni.SetString(u"UserInfo", u"Token", win::utf8_to_utf16(base64(*sealed)));
}

std::u16string LoadAccountToken() {
  const std::string stored = win::utf16_to_utf8(g_conctrlIni.GetString(u"UserInfo", u"Token", u""));
  if (stored.empty()) return {};
  // Uses read_key, not user_key: a newly made key could not open a token sealed under another one.
  const auto key = read_key();
  const auto sealed = unbase64(stored);
  // A missing key, damaged base64 and a failed tag check all end the same way, as an empty token.
  const auto plain = key && sealed ? open_sealed(*key, *sealed) : std::nullopt;
  if (!plain) {
    g_logger.LogInfo("[%s--%d]The stored access token does not authenticate: logged out", "LoadAccountToken", __LINE__);
    return {};
  }
  return win::utf8_to_utf16(*plain);
}
