// The saved account files: the cipher matches openssl, odd files are refused, modes are private.
#include "account_files.h"
#include "account_token.h"
#include "conctrl_ini.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

#include "app_paths.h"
#include "public_data.h"
#include "temp_home.h"

namespace {

// Writes account texts and a login token inside a temporary home, then checks the bytes on disk,
// the file modes and what is read back. SetUp looks up the info folder after the home is in place,
// and the later token fixture reuses that folder for its settings file, so the stored token and
// its key file can be inspected or damaged by hand. The expected cipher bytes come from the
// openssl command, which keeps them independent of the code being tested.
class AccountFilesTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    GetKnownFolders();
    info_ = std::filesystem::path(win::utf16_to_utf8(CPublicData::GetInfoPath()));
    // A fatal failure here makes googletest skip the test body, so no test goes on with an empty
    // folder path.
    ASSERT_FALSE(info_.empty());
  }
  std::filesystem::path info_;
};

// Returns the raw cipher bytes. Because of -nopad the plain file must already be a multiple of 16
// bytes long, and openssl fills the short -iv value up with zeros.
std::string openssl_cipher(const std::filesystem::path& plain_file) {
  // Key bytes of "Pallets@KT_2946a3c-de15-c72093ab".
  const std::string command =
      "openssl enc -aes-256-cbc -nopad -K "
      "50616c6c657473404b545f32393436613363"
      "2d646531352d6337323039336162 -iv 0 -in '" +
      plain_file.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  // Appending by count keeps zero bytes, which are ordinary values in cipher text.
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, count);
  ::pclose(pipe);
  return out;
}

TEST_F(AccountFilesTest, PasswordFileIsOpensslCipherOfZeroPaddedText) {
  const std::string password = "s3cret pass!";
  ASSERT_EQ(WriteEncryptedFile(password, u"FmlaPassWord.pw"), 0);
  std::string padded = password;
  // The 12 characters grow to 16, one AES block, as openssl adds no padding of its own here.
  padded.resize(16, '\0');
  write_file(root() / "plain", padded);
  EXPECT_EQ(read_file(info_ / "FmlaPassWord.pw"), openssl_cipher(root() / "plain"));
  struct stat info {};
  ASSERT_EQ(::stat((info_ / "FmlaPassWord.pw").c_str(), &info), 0);
  // The mask drops the file type bits, leaving only the permissions: read and write for the owner.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::string back;
  EXPECT_EQ(ReadEncryptedFile(u"FmlaPassWord.pw", back), 0);
  EXPECT_EQ(back, password);
}

TEST_F(AccountFilesTest, RoundTripsByTable) {
  // Texts whose cipher text holds zero bytes, and one of exactly one block.
  std::vector<std::string> texts = {"0123456789abcdef", "a", "user@example.com", std::string(40, 'z')};
  // A 16-byte block holds a zero byte in roughly 6% of cases, so 400 tries are ample to find one.
  // Such a text catches code that treats cipher text as a C string.
  for (int i = 0; i < 400; ++i) {
    std::string cipher;
    const std::string text = "pw" + std::to_string(i);
    ASSERT_EQ(EncryptText(text.c_str(), cipher), 0);
    if (cipher.find('\0') != std::string::npos) {
      texts.push_back(text);
      break;
    }
  }
  ASSERT_EQ(texts.size(), 5u) << "no cipher text with a zero byte found";
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::string cipher;
    ASSERT_EQ(EncryptText(text.c_str(), cipher), 0);
    // Rounds up to whole blocks: 1 becomes 16, 16 stays 16 and 40 becomes 48. A full block gets no
    // extra padding block.
    EXPECT_EQ(cipher.size(), (text.size() + 15) / 16 * 16);
    ASSERT_EQ(WriteEncryptedFile(text, u"FmlaName.pw"), 0);
    std::string back;
    EXPECT_EQ(ReadEncryptedFile(u"FmlaName.pw", back), 0);
    EXPECT_EQ(back, text);
  }
}

TEST_F(AccountFilesTest, FailuresKeepTheOutText) {
  std::string out = "unchanged";
  EXPECT_EQ(ReadEncryptedFile(u"Missing.pw", out), 2);
  // 17 bytes is one more than a block, so this cannot be complete cipher text.
  write_file(info_ / "Cut.pw", std::string(17, 'x'));
  EXPECT_EQ(ReadEncryptedFile(u"Cut.pw", out), 3);
  EXPECT_EQ(out, "unchanged");
  std::string cipher;
  EXPECT_EQ(EncryptText("", cipher), 3);
  EXPECT_EQ(WriteEncryptedFile("", u"Empty.pw"), 1);
  EXPECT_FALSE(std::filesystem::exists(info_ / "Empty.pw"));
}

}  // namespace

namespace {

class AccountTokenTest : public AccountFilesTest {
 protected:
  void SetUp() override {
    AccountFilesTest::SetUp();
    g_conctrlIni.Init(wide(root() / "none") + u"/", CPublicData::GetInfoPath(), u"config.ini");
  }
  std::string stored() { return win::utf16_to_utf8(g_conctrlIni.GetString(u"UserInfo", u"Token", u"")); }
};

TEST_F(AccountTokenTest, StoredProtectedAndLoadedBack) {
  // The last character lies outside ASCII, so the round trip also covers the text conversion.
  const std::u16string token = u"eyJhbGciOiJIUzI1NiJ9.token-页";
  ASSERT_NE(SaveAccountToken(token), 0);
  EXPECT_EQ(stored().find("eyJhbGci"), std::string::npos) << "never in clear";
  EXPECT_FALSE(stored().empty());
  EXPECT_EQ(LoadAccountToken(), token);
  struct stat info {};
  ASSERT_EQ(::stat((info_ / "TokenKey.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
  ASSERT_NE(SaveAccountToken(u""), 0);
  EXPECT_EQ(LoadAccountToken(), u"");
}

TEST_F(AccountTokenTest, TamperingOrAnotherKeyMeansLoggedOut) {
  ASSERT_NE(SaveAccountToken(u"secret-token"), 0);
  std::string text = stored();
  // Replaces one character with a different one from the base64 alphabet, so the text still looks
  // well formed and only its content is wrong.
  text[text.size() / 2] = text[text.size() / 2] == 'A' ? 'B' : 'A';
  ASSERT_NE(g_conctrlIni.SetString(u"UserInfo", u"Token", win::utf8_to_utf16(text)), 0);
  EXPECT_EQ(LoadAccountToken(), u"");

  ASSERT_NE(SaveAccountToken(u"secret-token"), 0);
  // The new key has the right length of 32 bytes, so the refusal must come from its content. The
  // token was saved afresh above and is itself intact.
  write_file(info_ / "TokenKey.bin", std::string(32, 'k'));
  EXPECT_EQ(LoadAccountToken(), u"");
  ASSERT_NE(g_conctrlIni.SetString(u"UserInfo", u"Token", u"not base64!"), 0);
  EXPECT_EQ(LoadAccountToken(), u"");
}

}  // namespace
