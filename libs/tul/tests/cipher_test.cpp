// AES, RSA, Base64 and MD5 checked against the openssl, base64 and md5sum tools, and bad arguments.
#include <tul/tul.h>

#include <gtest/gtest.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "run_tool.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The seed fixes the bytes, so a failing length fails the same way on the next run.
Bytes random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) {
    byte = static_cast<std::uint8_t>(generator());
  }
  return bytes;
}

std::string as_string(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Takes a library block and frees it.
template <typename Unit>
Bytes take(Unit* block, int size) {
  // The bytes are copied before the block is freed. The size is in bytes whatever Unit is, and the
  // caller's pointer is dangling afterwards.
  Bytes bytes(reinterpret_cast<std::uint8_t*>(block), reinterpret_cast<std::uint8_t*>(block) + size);
  TUL_Free(block);
  return bytes;
}

std::string hex(const Bytes& bytes) {
  std::string text;
  // Two hex digits and the terminator.
  char pair[3];
  for (std::uint8_t byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

// 32 bytes make an AES-256 key, which is why the reference command uses aes-256-cbc.
const Bytes kKey = random_bytes(32, 1);

// The key files are made once for the suite, because generating an RSA key is slow, and the tests
// share them. They may write other files into the folder but must leave the three PEM files as
// they are.
class RsaKeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test_support::TemporaryFolder;
    const std::string dir = folder_->path().string();
    // The private key comes first because the other two files are derived from it. With 2048 bits
    // each encrypted piece is 256 bytes, and PKCS#1 padding takes at least 11 of them, leaving 245
    // for data.
    run_tool("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + dir + "/private.pem 2>/dev/null");
    run_tool("openssl pkey -in " + dir + "/private.pem -pubout -out " + dir + "/public.pem");
    // The same key in the older PKCS#1 form; genpkey writes PKCS#8. Decryption has to accept both.
    run_tool("openssl rsa -in " + dir + "/private.pem -traditional -out " + dir + "/traditional.pem 2>/dev/null");
  }
  static void TearDownTestSuite() { delete folder_; }

  // The library takes the key as text, so this reads the file, while path() serves the openssl
  // commands, which want a file name.
  static std::string pem(const char* name) { return test_support::read_file(*folder_ / name); }
  static std::filesystem::path path(const char* name) { return *folder_ / name; }

  static test_support::TemporaryFolder* folder_;
};
test_support::TemporaryFolder* RsaKeys::folder_ = nullptr;

}  // namespace

TEST(Aes, MatchesOpenSslWithZeroIvAndZeroFill) {
  test_support::TemporaryFolder folder;
  // The lengths sit on both sides of the 16-byte block edge.
  for (std::size_t len : {1u, 5u, 15u, 16u, 17u, 32u, 1000u}) {
    const Bytes plain = random_bytes(len, static_cast<unsigned>(len));
    int out_len = 0;
    std::uint8_t* out = nullptr;
    ASSERT_EQ(TUL_EncAES(kKey.data(), static_cast<int>(len), plain.data(), &out_len, &out), 0) << len;
    // Rounded up to whole blocks, plus one zero byte at the end: 5 and 16 both give 17, and 17
    // gives 33.
    const int expected_len = static_cast<int>((len + 15) / 16 * 16 + 1);
    ASSERT_EQ(out_len, expected_len) << len;
    const Bytes cipher = take(out, out_len);
    EXPECT_EQ(cipher.back(), 0) << len;

    Bytes padded = plain;
    // The library fills the last block with zeros, so the reference input is filled by hand and
    // openssl is told -nopad; its own padding would change the last block or add one.
    padded.resize((len + 15) / 16 * 16, 0);
    test_support::write_file(folder / "plain", as_string(padded));
    const std::string reference = run_tool("openssl enc -aes-256-cbc -nopad -K " + hex(kKey) +
                                           " -iv 00000000000000000000000000000000 -in " + (folder / "plain").string());
    // The extra zero byte is not cipher text and openssl does not write it, so it is left out of
    // the comparison.
    EXPECT_EQ(as_string(Bytes(cipher.begin(), cipher.end() - 1)), reference) << len;

    ASSERT_EQ(TUL_DecAES(kKey.data(), out_len - 1, cipher.data(), &out_len, &out), 0) << len;
    ASSERT_EQ(out_len, expected_len);
    Bytes decrypted = take(out, out_len);
    // Decryption does not strip the zero fill: the result is the padded plain text plus one more
    // zero, and a caller has to remember the real length.
    padded.push_back(0);
    EXPECT_EQ(decrypted, padded) << len;
  }
}

TEST(Aes, SameInputGivesSameOutputAndTextReadsBackTerminated) {
  const char text[] = "hello";
  int first_len = 0, second_len = 0, plain_len = 0;
  std::uint8_t *first = nullptr, *second = nullptr, *plain = nullptr;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  ASSERT_EQ(TUL_EncAES(kKey.data(), 5, bytes, &first_len, &first), 0);
  ASSERT_EQ(TUL_EncAES(kKey.data(), 5, bytes, &second_len, &second), 0);
  // Only the first block is freed here; the second is still needed as input for the decryption
  // below.
  EXPECT_EQ(take(first, first_len), Bytes(second, second + second_len));
  // Callers pass the whole output length, extra zero included: only whole blocks count.
  ASSERT_EQ(TUL_DecAES(kKey.data(), second_len, second, &plain_len, &plain), 0);
  TUL_Free(second);
  // The given length 17 is rounded up to 32 and one zero is added, although only one whole block
  // was decrypted.
  EXPECT_EQ(plain_len, 33);
  EXPECT_STREQ(reinterpret_cast<const char*>(plain), "hello");
  TUL_Free(plain);
}

TEST(Aes, BadArguments) {
  const std::uint8_t data[16] = {};
  int out_len = -7;
  // A recognisable non-null value, so that a write to out on an argument error shows up in the
  // last check.
  std::uint8_t* out = reinterpret_cast<std::uint8_t*>(&out_len);
  // Both functions share one signature, so one loop covers them: 2 stands for a null argument and
  // 3 for a length of zero or less.
  for (auto function : {TUL_EncAES, TUL_DecAES}) {
    EXPECT_EQ(function(nullptr, 16, data, &out_len, &out), 2);
    EXPECT_EQ(function(kKey.data(), 16, nullptr, &out_len, &out), 2);
    EXPECT_EQ(function(kKey.data(), 0, data, &out_len, &out), 3);
    EXPECT_EQ(function(kKey.data(), -16, data, &out_len, &out), 3);
  }
  EXPECT_EQ(out, reinterpret_cast<std::uint8_t*>(&out_len));  // untouched on argument errors
}

TEST_F(RsaKeys, EncryptsInPiecesThatOpenSslDecrypts) {
  const Bytes plain = random_bytes(300, 7);
  int out_len = 0;
  std::uint8_t* out = nullptr;
  ASSERT_EQ(TUL_EncRSA(pem("public.pem").c_str(), 300, plain.data(), &out_len, &out), 0);
  ASSERT_EQ(out_len, 512);  // pieces of 245 and 55 bytes, 256 bytes each
  const Bytes cipher = take(out, out_len);

  std::string decrypted_by_openssl;
  for (int piece = 0; piece < 2; ++piece) {
    // Each 256-byte piece is an RSA operation of its own, so openssl gets them one at a time and
    // the results are joined in order.
    test_support::write_file(path("piece"),
                             as_string(Bytes(cipher.begin() + 256 * piece, cipher.begin() + 256 * (piece + 1))));
    decrypted_by_openssl += run_tool("openssl pkeyutl -decrypt -inkey " + path("private.pem").string() +
                                     " -pkeyopt rsa_padding_mode:pkcs1 -in " + path("piece").string());
  }
  EXPECT_EQ(decrypted_by_openssl, as_string(plain));

  for (const char* private_key : {"private.pem", "traditional.pem"}) {
    ASSERT_EQ(TUL_DecRSA(pem(private_key).c_str(), out_len, cipher.data(), &out_len, &out), 0) << private_key;
    EXPECT_EQ(take(out, out_len), plain) << private_key;
    // The call has set out_len to the plain length, 300; the next key needs the cipher length
    // again.
    out_len = 512;
  }
}

TEST_F(RsaKeys, WrongKeysAndBrokenDataAreRefused) {
  const Bytes plain = random_bytes(10, 3);
  int out_len = 0;
  std::uint8_t* out = nullptr;
  // A private key is refused for encryption even though the public numbers could be derived from
  // it. Key errors are 14 when encrypting and 16 when decrypting.
  EXPECT_EQ(TUL_EncRSA(pem("private.pem").c_str(), 10, plain.data(), &out_len, &out), 14);
  EXPECT_EQ(TUL_EncRSA("not a key", 10, plain.data(), &out_len, &out), 14);
  EXPECT_EQ(TUL_DecRSA(pem("public.pem").c_str(), 10, plain.data(), &out_len, &out), 16);
  EXPECT_EQ(TUL_DecRSA("", 10, plain.data(), &out_len, &out), 16);

  ASSERT_EQ(TUL_EncRSA(pem("public.pem").c_str(), 10, plain.data(), &out_len, &out), 0);
  Bytes cipher = take(out, out_len);
  // One changed byte is enough to spoil the whole piece, since RSA works on it as a single number.
  cipher[100] ^= 0x55;
  EXPECT_EQ(TUL_DecRSA(pem("private.pem").c_str(), out_len, cipher.data(), &out_len, &out), 17);
  // Until this call out still held the address that take had freed, so the null proves that a
  // failed decryption resets it.
  EXPECT_EQ(out, nullptr);

  EXPECT_EQ(TUL_EncRSA(nullptr, 10, plain.data(), &out_len, &out), 2);
  EXPECT_EQ(TUL_DecRSA(pem("private.pem").c_str(), 10, nullptr, &out_len, &out), 2);
  EXPECT_EQ(TUL_EncRSA(pem("public.pem").c_str(), 0, plain.data(), &out_len, &out), 3);
}

TEST(Base64, MatchesTheBase64ToolOnOneLine) {
  test_support::TemporaryFolder folder;
  // Lengths 1, 2 and 3 cover both kinds of padding and none. 57 bytes fill exactly 76 characters,
  // where the base64 tool would normally wrap; -w0 turns that off.
  for (std::size_t len : {1u, 2u, 3u, 4u, 57u, 100000u}) {
    const Bytes data = random_bytes(len, static_cast<unsigned>(len) + 100);
    char* text = nullptr;
    int text_len = 0;
    ASSERT_EQ(TUL_EncBase64(data.data(), static_cast<int>(len), &text, &text_len), 0) << len;
    // Four characters for each started group of three bytes, without the terminator: 4 bytes give
    // 6 / 3 * 4 = 8.
    ASSERT_EQ(text_len, static_cast<int>((len + 2) / 3 * 4)) << len;
    ASSERT_EQ(text[text_len], '\0');
    const std::string encoded(text, static_cast<std::size_t>(text_len));
    TUL_Free(text);
    test_support::write_file(folder / "data", as_string(data));
    EXPECT_EQ(encoded, run_tool("base64 -w0 " + (folder / "data").string())) << len;

    std::uint8_t* decoded = nullptr;
    int decoded_len = 0;
    ASSERT_EQ(TUL_DecBase64(encoded.c_str(), text_len, &decoded, &decoded_len), 0) << len;
    EXPECT_EQ(take(decoded, decoded_len), data) << len;
  }
}

TEST(Base64, ShortInputsAndBadArguments) {
  char* text = nullptr;
  int text_len = 0;
  ASSERT_EQ(TUL_EncBase64("abcd", 4, &text, &text_len), 0);
  EXPECT_STREQ(text, "YWJjZA==");
  TUL_Free(text);

  std::uint8_t* decoded = nullptr;
  // Starts at -1 so that the 0 expected below must come from the call.
  int decoded_len = -1;
  ASSERT_EQ(TUL_DecBase64("!!!!", 4, &decoded, &decoded_len), 0);
  EXPECT_EQ(decoded_len, 0);  // malformed text decodes to nothing; the count tells
  TUL_Free(decoded);

  EXPECT_EQ(TUL_EncBase64(nullptr, 4, &text, &text_len), 2);
  EXPECT_EQ(TUL_EncBase64("abcd", 0, &text, &text_len), 3);
  EXPECT_EQ(TUL_DecBase64(nullptr, 4, &decoded, &decoded_len), 2);
  EXPECT_EQ(TUL_DecBase64("YWJj", 0, &decoded, &decoded_len), 3);
}

TEST(Md5, KnownDigestsAndMd5sum) {
  // 32 hex digits and the terminator.
  char text[33];
  // An empty input is valid here, unlike in the AES and Base64 calls, where length 0 gives 3. The
  // return value is the number of digits, so failure is 0 and not an error code.
  EXPECT_EQ(TUL_MD5("", 0, text), 32);
  EXPECT_STREQ(text, "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(TUL_MD5("abc", 3, text), 32);
  EXPECT_STREQ(text, "900150983cd24fb0d6963f7d28e17f72");

  test_support::TemporaryFolder folder;
  const Bytes data = random_bytes(1 << 20, 9);
  test_support::write_file(folder / "data", as_string(data));
  ASSERT_EQ(TUL_MD5(data.data(), static_cast<int>(data.size()), text), 32);
  // md5sum prints the file name after the digest, so only the first 32 characters are compared.
  EXPECT_EQ(std::string(text), run_tool("md5sum " + (folder / "data").string()).substr(0, 32));

  EXPECT_EQ(TUL_MD5(nullptr, 3, text), 0);
  EXPECT_EQ(TUL_MD5("abc", 3, nullptr), 0);
}
