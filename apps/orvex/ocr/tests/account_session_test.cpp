// The account panel's service side against the scripted HTTPS server: the sign-in rule, the
// user-information request and its message, and the photo rules (https only, 5 MiB, a picture,
// the old photo kept otherwise).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <win/messages.h>
#include <win/text.h>

#include "foundation/account_token.h"
#include "foundation/main_window_start.h"
#include "foundation/program_globals.h"
#include "foundation/program_messages.h"
#include "formula_service_fixture.h"
#include "ocr/account_photo.h"
#include "ocr/account_session.h"
#include "ocr/formula_net_request.h"

namespace {

namespace fs = std::filesystem;

// Checks the account panel's sign-in rule, user-information request and photo download against
// local test servers. The suite starts the servers once and gives both the same two pictures; each
// test then gets its own service address, a recording main window and no stored photo. Replies are
// written as files that the server hands out, and results are read from the ini, the posted
// messages, the server's request log and the photo file. The colour of the stored picture shows
// whether a download replaced it.
std::string png_of_colour(Qt::GlobalColor colour) {
  QImage image(34, 34, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The same call also makes the expected bytes, so the tests compare whole files rather than
  // decoded pixels.
  return bytes.toStdString();
}

class AccountSessionTest : public FormulaServiceFixture {
 protected:
  static void SetUpTestSuite() {
    SetUpService("account-session");
    plain_ = new http::test::TestServer(*certificates_, "");
    // Both servers hold the same pictures, so a refusal of the second server's blue.png is not
    // down to a missing file.
    for (const http::test::TestServer* server : {server_, plain_}) {
      fs::create_directories(server->folder() / "files");
      std::ofstream(server->folder() / "files" / "red.png", std::ios::binary) << png_of_colour(Qt::red);
      std::ofstream(server->folder() / "files" / "blue.png", std::ios::binary) << png_of_colour(Qt::blue);
    }
    std::ofstream(server_->folder() / "files" / "page.txt") << "not a picture";
  }
  static void TearDownTestSuite() {
    delete plain_;
    TearDownService();
  }
  void SetUp() override {
    // The service address is itself a path on the test server; the request adds its own
    // "/api/userInfo/getInfo" to it, which is the path the log is searched for.
    write_ini("AccountService = " + server_->base() + "/files/userinfo");
    // Stands in for the main window and notes the number of each message it receives, in order.
    main_ = win::create_window([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
      posted_.push_back(message);
      return 0;
    });
    g_hMainWnd = main_;
    g_deviceId = u"SN-0042";
    // The photo path is the same for all tests, so a file from an earlier one would hide a
    // download that did not happen.
    fs::remove(photo());
  }
  void TearDown() override {
    // Cleared before the window goes, so the global does not keep a dead handle.
    g_hMainWnd = nullptr;
    win::destroy_window(main_);
  }

  static fs::path photo() { return win::utf16_to_utf8(CPublicData::GetInfoPath() + u"FormulaPhoto.png"); }
  static void serve_user_info(const std::string& reply) {
    std::ofstream(server_->folder() / "files" / "userinfo", std::ios::binary) << reply;
  }
  // The quit is posted before the loop starts, so the loop delivers what is already queued and
  // returns instead of waiting for more.
  void pump() {
    win::post_quit_message(0);
    win::run_message_loop();
  }

  static inline http::test::TestServer* plain_ = nullptr;
  HWND main_ = nullptr;
  std::vector<UINT> posted_;
};

TEST_F(AccountSessionTest, SignedInNeedsTheFlagAndAToken) {
  struct Case {
    const char16_t* is_login;
    const char16_t* token;
    bool logged_in;
  };
  // Both the flag and a token are needed, and the flag is compared exactly: "TRUE" with a token
  // does not count as signed in.
  const Case cases[] = {
      {u"true", u"tok", true},
      {u"true", u"", false},
      {u"false", u"tok", false},
      {u"TRUE", u"tok", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win::utf16_to_utf8(c.is_login) + "/" + win::utf16_to_utf8(c.token));
    // SetString gives non-zero on success; going on after a failed write would test the previous
    // case's flag.
    ASSERT_NE(g_conctrlIni.SetString(u"UserInfo", u"IsLogin", c.is_login), 0);
    SaveAccountToken(c.token);
    EXPECT_EQ(IsAccountLoggedIn(), c.logged_in);
  }
  LogOutAccount();
  EXPECT_EQ(g_conctrlIni.GetString(u"UserInfo", u"IsLogin", u""), u"false");
  EXPECT_FALSE(IsAccountLoggedIn());
}

TEST_F(AccountSessionTest, UserInformationGivesTheNameAndThePhoto) {
  // The stored ID and the device id from SetUp must both turn up in the request body checked
  // below.
  ASSERT_NE(g_conctrlIni.SetString(u"UserInfo", u"ID", u"31"), 0);
  serve_user_info(R"({"code":1000,"data":{"name":"李雷 & Co","photo":")" + server_->base() + R"(/files/red.png"}})");
  RequestAccountUserInfo();
  // The message is only queued by the request, so posted_ stays empty until the loop has run.
  pump();
  EXPECT_EQ(NetRequestKind, 5);
  // Comparing the whole vector also catches a second or unexpected message.
  EXPECT_EQ(posted_, std::vector<UINT>{kMsgShowUserInfo});
  const auto requests = server_->requests("/files/userinfo/api/userInfo/getInfo");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_STREQ(requests[0]["method"].GetString(), "POST");
  EXPECT_STREQ(requests[0]["body"].GetString(), "u_id=31&sn=SN-0042");

  // Fetching the panel information also downloads the photo, so the file is checked only after
  // this call.
  const AccountPanelInfo info = FetchAccountPanelInfo();
  EXPECT_EQ(info.name, QStringLiteral("李雷 & Co"));
  EXPECT_EQ(info.photo_file.toStdString(), photo().string());
  EXPECT_EQ(read_file(photo()), png_of_colour(Qt::red));

  // A reply without a photo still gives the name and leaves the photo file alone.
  serve_user_info(R"({"code":1000,"data":{"name":"Ada"}})");
  RequestAccountUserInfo();
  // The reply is read without pumping, as the fetch does not depend on the posted message having
  // been delivered.
  const AccountPanelInfo without = FetchAccountPanelInfo();
  EXPECT_EQ(without.name, QStringLiteral("Ada"));
  EXPECT_TRUE(without.photo_file.isEmpty());
  EXPECT_EQ(read_file(photo()), png_of_colour(Qt::red));
}

TEST_F(AccountSessionTest, OnlyAnHttpsPictureOfAtMostFiveMebibytesReplacesThePhoto) {
  // Puts a red photo in place first, so that each refusal below has an old file to keep.
  ASSERT_TRUE(FetchAccountPhoto(server_->base() + "/files/red.png", photo()));
  struct Case {
    std::string url;
    bool taken;
  };
  // The accepted blue picture comes last; before it, each refused case must leave the red one.
  // Three cases ask for one byte more than the limit, each through a different route of the
  // server.
  const Case cases[] = {
      {plain_->base() + "/files/blue.png", false},
      {server_->base() + "/files/page.txt", false},
      {server_->base() + "/files/missing.png", false},
      {server_->base() + "/status/500", false},
      {server_->base() + "/bytes/" + std::to_string(kAccountPhotoMaxBytes + 1), false},
      {server_->base() + "/nolength/" + std::to_string(kAccountPhotoMaxBytes + 1), false},
      {server_->base() + "/chunked/" + std::to_string(kAccountPhotoMaxBytes + 1), false},
      {"file://" + (server_->folder() / "files" / "blue.png").string(), false},
      {server_->base() + "/files/blue.png", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Read anew for each case, since a refusal is judged by the file staying byte for byte as it
    // was.
    const std::string before = read_file(photo());
    EXPECT_EQ(FetchAccountPhoto(c.url, photo()), c.taken);
    EXPECT_EQ(read_file(photo()), c.taken ? png_of_colour(Qt::blue) : before);
    // The temporary file next to the photo must be gone after a refusal as well as after a
    // success.
    EXPECT_FALSE(fs::exists(photo().string() + ".download"));
  }
}

}  // namespace
