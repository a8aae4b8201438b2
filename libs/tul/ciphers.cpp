// AES-256-CBC, RSA in pieces, Base64 and MD5 text through OpenSSL, returned in library blocks.
#include "ciphers.h"

#include <tul/tul.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "block_heap.h"
#include "c_deleter.h"

namespace tul {
namespace {

// Turns byte buffers into AES, RSA, Base64 and MD5 results by driving OpenSSL. The encrypt and
// decrypt entry points differ only in a flag passed to aes_run or rsa_run, which check the
// arguments, size an OutputBlock for the worst case, fill it and hand it over on success. Base64
// runs through a chain of two BIOs, a codec in front of a memory buffer. MD5 is made in one call
// or in parts, and both ways end in md5_digest_text, so equal bytes give equal text.
constexpr int kAesBlock = 16;
// PKCS#1 v1.5 encryption padding takes at least 11 bytes of each RSA block, so a 256-byte modulus
// carries at most 245 bytes of data.
constexpr int kPkcs1Overhead = 11;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CDeleter<EVP_CIPHER_CTX_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, CDeleter<EVP_PKEY_CTX_free>>;
using Key = std::unique_ptr<EVP_PKEY, CDeleter<EVP_PKEY_free>>;
using Bio = std::unique_ptr<BIO, CDeleter<BIO_free_all>>;

// A library block that is freed unless the caller takes it.
class OutputBlock {
 public:
  // Allocation failure does not throw here: get() is then null, and callers test it before
  // writing.
  explicit OutputBlock(std::size_t size) : block_(static_cast<std::uint8_t*>(allocate_block(size))) {}
  ~OutputBlock() { release_block(block_); }
  OutputBlock(const OutputBlock&) = delete;
  OutputBlock& operator=(const OutputBlock&) = delete;

  std::uint8_t* get() const { return block_; }
  // Leaves null behind, so the destructor no longer frees the block that the caller now owns.
  std::uint8_t* release() { return std::exchange(block_, nullptr); }

 private:
  std::uint8_t* block_;
};

// Runs AES-256-CBC over whole blocks: the input is padded with zeros up to a whole block
// when encrypting, and bytes after the last whole block are ignored when decrypting.
int aes_run(bool encrypt, const std::uint8_t* key, int len, const std::uint8_t* data, int* out_len,
            std::uint8_t** out) {
  if (key == nullptr || data == nullptr || out_len == nullptr || out == nullptr) {
    return TUL_ERROR_NULL_POINTER;
  }
  // The margin of two blocks keeps both the rounding up and the extra byte below within int.
  if (len <= 0 || len > INT_MAX - 2 * kAesBlock) {
    return TUL_ERROR_INVALID_DATA_LENGTH;
  }
  // Rounds up to whole blocks: 20 bytes give (20 + 15) / 16 * 16 = 32, while 16 bytes stay 16.
  const int padded = (len + kAesBlock - 1) / kAesBlock * kAesBlock;
  // One zero byte after the last block, so decrypted text reads as a terminated string.
  *out_len = padded + 1;
  // The extra byte is never written here, so its zero has to come from allocate_block.
  OutputBlock output(static_cast<std::size_t>(*out_len));
  if (output.get() == nullptr) {
    return TUL_ERROR_OUT_OF_MEMORY;
  }
  const int key_error = encrypt ? TUL_ERROR_AES_ENCRYPT_KEY : TUL_ERROR_AES_DECRYPT_KEY;
  // Both directions must start from the same IV, or the first block would not decrypt to what was
  // encrypted.
  const std::uint8_t zero_iv[kAesBlock] = {};
  CipherContext context(EVP_CIPHER_CTX_new());
  // With OpenSSL's own padding off, each update emits all its whole blocks at once, so no final
  // call is needed and no padding block is added.
  if (context == nullptr ||
      EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, zero_iv, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
    *out = nullptr;
    return key_error;
  }
  // Rounds down: 20 bytes give 16, and 5 bytes give 0, in which case the first update is skipped.
  const int whole = len / kAesBlock * kAesBlock;
  int produced = 0;
  bool is_ok = whole == 0 || EVP_CipherUpdate(context.get(), output.get(), &produced, data, whole) == 1;
  // The tail goes through the same context, so it chains on from the block before it. Its true
  // length is stored nowhere: a 20-byte text comes back followed by 12 zeros.
  if (is_ok && encrypt && whole < len) {
    std::uint8_t last[kAesBlock] = {};
    std::memcpy(last, data + whole, static_cast<std::size_t>(len - whole));
    int last_produced = 0;
    is_ok = EVP_CipherUpdate(context.get(), output.get() + produced, &last_produced, last, kAesBlock) == 1;
  }
  if (!is_ok) {
    *out = nullptr;
    return key_error;
  }
  *out = output.release();
  return TUL_ERROR_NONE;
}

Key read_key(const char* pem, bool is_public, int& error) {
  // The length -1 makes OpenSSL measure the text itself, so pem must be zero-terminated.
  Bio source(BIO_new_mem_buf(pem, -1));
  if (source == nullptr) {
    error = TUL_ERROR_IO_BUFFER;
    return nullptr;
  }
  // No pass phrase is ever asked for: an encrypted private key simply fails to read.
  auto no_pass_phrase = [](char*, int, int, void*) { return 0; };
  // The callback has to be passed: with a null one OpenSSL would prompt for the pass phrase on the
  // terminal.
  Key key(is_public ? PEM_read_bio_PUBKEY(source.get(), nullptr, no_pass_phrase, nullptr)
                    : PEM_read_bio_PrivateKey(source.get(), nullptr, no_pass_phrase, nullptr));
  // A readable key of another kind, such as an elliptic-curve one, gets the same error as
  // unreadable text.
  if (key == nullptr || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
    error = is_public ? TUL_ERROR_RSA_READ_PUBLIC_KEY : TUL_ERROR_RSA_READ_PRIVATE_KEY;
    return nullptr;
  }
  return key;
}

// Encrypts in pieces of at most k - 11 bytes, or decrypts pieces of k bytes, appending the
// results in order.
int rsa_run(bool encrypt, const char* pem, int len, const std::uint8_t* data, int* out_len, std::uint8_t** out) {
  if (data == nullptr || pem == nullptr || out_len == nullptr || out == nullptr) {
    return TUL_ERROR_NULL_POINTER;
  }
  if (len <= 0) {
    return TUL_ERROR_INVALID_DATA_LENGTH;
  }
  int error = TUL_ERROR_NONE;
  // The direction also picks the kind of key: encrypting reads a public key, decrypting a private
  // one.
  const Key key = read_key(pem, encrypt, error);
  if (key == nullptr) {
    return error;
  }
  const int k = EVP_PKEY_get_size(key.get());
  const int piece_size = encrypt ? k - kPkcs1Overhead : k;
  // Room for one more k-byte result than there are full pieces, plus one byte. With k = 256,
  // encrypting 500 bytes gives (500 / 245 + 1) * 256 + 1 = 769, and the pieces of 245, 245 and 10
  // bytes produce 768.
  const long long block_size = (static_cast<long long>(len) / piece_size + 1) * k + 1;
  // The upper bound also keeps offset in the loop below from overflowing, since it never steps
  // past block_size.
  if (piece_size <= 0 || block_size > INT_MAX) {
    return TUL_ERROR_INVALID_DATA_LENGTH;
  }
  OutputBlock output(static_cast<std::size_t>(block_size));
  if (output.get() == nullptr) {
    return TUL_ERROR_OUT_OF_MEMORY;
  }
  *out_len = 0;
  const int piece_error = encrypt ? TUL_ERROR_RSA_PUBLIC_ENCRYPT : TUL_ERROR_RSA_PRIVATE_DECRYPT;
  KeyContext context(EVP_PKEY_CTX_new(key.get(), nullptr));
  // A failed setup is not reported here but by the first piece; len is above 0, so the loop runs
  // at least once.
  const bool is_ready = context != nullptr &&
                        (encrypt ? EVP_PKEY_encrypt_init(context.get()) : EVP_PKEY_decrypt_init(context.get())) == 1 &&
                        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1;
  for (int offset = 0; offset < len; offset += piece_size) {
    const std::size_t piece = static_cast<std::size_t>(std::min(piece_size, len - offset));
    // On entry this is the room left in the block; OpenSSL replaces it with the number of bytes it
    // wrote.
    std::size_t produced = static_cast<std::size_t>(block_size - *out_len);
    std::uint8_t* target = output.get() + *out_len;
    const int result = !is_ready ? 0
                       : encrypt ? EVP_PKEY_encrypt(context.get(), target, &produced, data + offset, piece)
                                 : EVP_PKEY_decrypt(context.get(), target, &produced, data + offset, piece);
    // One failed piece discards the whole result: output frees what the earlier pieces produced.
    if (result != 1) {
      *out = nullptr;
      return piece_error;
    }
    *out_len += static_cast<int>(produced);
  }
  *out = output.release();
  return TUL_ERROR_NONE;
}

}  // namespace

int aes_encrypt(const std::uint8_t* key, int len, const std::uint8_t* data, int* out_len, std::uint8_t** out) {
  return aes_run(true, key, len, data, out_len, out);
}

int aes_decrypt(const std::uint8_t* key, int len, const std::uint8_t* data, int* out_len, std::uint8_t** out) {
  return aes_run(false, key, len, data, out_len, out);
}

int rsa_encrypt(const char* public_key_pem, int len, const std::uint8_t* data, int* out_len, std::uint8_t** out) {
  return rsa_run(true, public_key_pem, len, data, out_len, out);
}

int rsa_decrypt(const char* private_key_pem, int len, const std::uint8_t* data, int* out_len, std::uint8_t** out) {
  return rsa_run(false, private_key_pem, len, data, out_len, out);
}

int base64_encode(const void* data, int len, char** out, int* out_len) {
  if (data == nullptr || out == nullptr || out_len == nullptr) {
    return TUL_ERROR_NULL_POINTER;
  }
  if (len <= 0) {
    return TUL_ERROR_INVALID_DATA_LENGTH;
  }
  BIO* filter = BIO_new(BIO_f_base64());
  BIO* sink = BIO_new(BIO_s_mem());
  // The two BIOs are not linked yet, so each is freed by itself; BIO_free accepts null.
  if (filter == nullptr || sink == nullptr) {
    BIO_free(filter);
    BIO_free(sink);
    return TUL_ERROR_BASE64_CONTEXT;
  }
  // Without this flag the encoder would break the text into lines.
  BIO_set_flags(filter, BIO_FLAGS_BASE64_NO_NL);
  // From here chain owns both BIOs; sink stays usable as a plain pointer until chain is destroyed.
  Bio chain(BIO_push(filter, sink));
  // The flush writes out the last incomplete group with its "=" signs: of 4 bytes, 3 fill a group
  // and the fourth becomes the second, 8 characters in all.
  if (BIO_write(chain.get(), data, len) != len || BIO_flush(chain.get()) != 1) {
    return TUL_ERROR_BASE64_CONTEXT;
  }
  char* text = nullptr;
  // text points into the memory of sink, so it must be copied before chain goes out of scope.
  const long text_len = BIO_get_mem_data(sink, &text);
  if (text_len < 0 || text_len >= INT_MAX) {
    return TUL_ERROR_OUT_OF_MEMORY;
  }
  // The added byte is for the terminator, which out_len does not count; it is not stored here, so
  // it relies on allocate_block clearing the block.
  auto* block = static_cast<char*>(allocate_block(static_cast<std::size_t>(text_len) + 1));
  if (block == nullptr) {
    return TUL_ERROR_OUT_OF_MEMORY;
  }
  std::memcpy(block, text, static_cast<std::size_t>(text_len));
  *out_len = static_cast<int>(text_len);
  *out = block;
  return TUL_ERROR_NONE;
}

int base64_decode(const char* text, int len, std::uint8_t** out, int* out_len) {
  if (text == nullptr || out == nullptr || out_len == nullptr) {
    return TUL_ERROR_NULL_POINTER;
  }
  if (len <= 0 || len == INT_MAX) {
    return TUL_ERROR_INVALID_DATA_LENGTH;
  }
  BIO* filter = BIO_new(BIO_f_base64());
  if (filter == nullptr) {
    return TUL_ERROR_BASE64_CONTEXT;
  }
  // Reads straight from the caller's text without copying it.
  BIO* source = BIO_new_mem_buf(text, len);
  if (source == nullptr) {
    BIO_free(filter);
    return TUL_ERROR_IO_BUFFER;
  }
  // Makes the decoder take the text as a single line, matching what base64_encode writes.
  BIO_set_flags(filter, BIO_FLAGS_BASE64_NO_NL);
  Bio chain(BIO_push(filter, source));
  // Decoding shrinks the text, 4 characters to at most 3 bytes, so len bytes are more than enough.
  OutputBlock output(static_cast<std::size_t>(len) + 1);
  if (output.get() == nullptr) {
    return TUL_ERROR_OUT_OF_MEMORY;
  }
  // Malformed text decodes to nothing: the result stays 0 and the count tells.
  const int decoded = BIO_read(chain.get(), output.get(), len);
  *out_len = decoded > 0 ? decoded : 0;
  *out = output.release();
  return TUL_ERROR_NONE;
}

namespace {

// Needs 33 bytes in text. The high half of each byte comes first, so 0xAF becomes "af".
int md5_digest_text(const unsigned char* digest, unsigned int digest_len, char* text) {
  if (digest_len != 16) {
    return 0;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned int i = 0; i < digest_len; ++i) {
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  text[32] = '\0';
  return 32;
}

}  // namespace

int md5_text(const void* data, std::size_t len, char* text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_len = 0;
  if (EVP_Digest(data, len, digest, &digest_len, EVP_md5(), nullptr) != 1) {
    return 0;
  }
  return md5_digest_text(digest, digest_len, text);
}

// A context that cannot be made or started is left null, which add() and finish() then report as
// failure instead of the constructor throwing.
Md5Parts::Md5Parts() : context_(EVP_MD_CTX_new()) {
  auto* context = static_cast<EVP_MD_CTX*>(context_);
  if (context != nullptr && EVP_DigestInit_ex(context, EVP_md5(), nullptr) != 1) {
    EVP_MD_CTX_free(context);
    context_ = nullptr;
  }
}

Md5Parts::~Md5Parts() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

bool Md5Parts::add(const void* data, std::size_t len) {
  return context_ != nullptr && EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), data, len) == 1;
}

// Ends the digest: the context is not started again, so an object serves for one text and add()
// must not follow.
int Md5Parts::finish(char* text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_len = 0;
  if (context_ == nullptr || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), digest, &digest_len) != 1) {
    return 0;
  }
  return md5_digest_text(digest, digest_len, text);
}

}  // namespace tul
