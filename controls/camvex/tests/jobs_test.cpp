// The PDF and upload jobs: the files and requests they make and how their end is reported.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "engine_setup.h"
#include "tool_output.h"

namespace camvex::testing {
namespace {

using QC = CDLL_CamvexImp;
namespace fs = std::filesystem;

TEST(PdfJob, WritesEveryListedPageOnce) {
  EngineSetup setup(kAllSizesScript);
  CDLL_Camvex& engine = setup.engine();
  const std::u16string pdf = (setup.folder() / "pages.pdf").u16string();
  // With no page listed the call fails and starts no job, as does the bad quality below; otherwise
  // the valid create after them would report busy.
  EXPECT_EQ(engine.TAVO_Pdf_Create(pdf.c_str(), 80), QC::QC_ERR_PDF_LIST_EMPTY);
  for (int i = 0; i < 2; ++i) {
    const fs::path page = setup.folder() / ("p" + std::to_string(i) + ".jpg");
    cv::imwrite(page.string(), quarters_page_mat(400, 300));
    ASSERT_EQ(engine.TAVO_List_Add(page.u16string().c_str()), QC::QC_ERR_NONE);
  }
  EXPECT_EQ(engine.TAVO_Pdf_Create(pdf.c_str(), 101), QC::QC_ERR_QUALITY);
  ASSERT_EQ(engine.TAVO_Pdf_Create(pdf.c_str(), 80), QC::QC_ERR_NONE);
  // The list is locked from the start of the job, for adding as well as clearing, so the set of
  // pages cannot change while they are being written.
  EXPECT_EQ(engine.TAVO_List_Add(u"/tmp/more.jpg"), QC::QC_ERR_BUSY);
  EXPECT_EQ(engine.TAVO_List_Clear(), QC::QC_ERR_BUSY);
  ASSERT_TRUE(setup.host().wait_for(kPdfMessage, 1, 30000));
  EXPECT_EQ(engine.TAVO_Pdf_Create(pdf.c_str(), 80), QC::QC_ERR_BUSY) << "the ended job is kept until deleted";
  engine.TAVO_Pdf_Delete();
  // Lets a second end message, if one was posted, arrive before the size check below, which
  // demands exactly one.
  setup.host().drain();
  const auto ended = setup.host().received(kPdfMessage);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].pdf.error, 0);
  EXPECT_EQ(ended[0].pdf.count, 2);
  const std::string file = (setup.folder() / "pages.pdf").string();
  // The engine's own count is not taken on trust: qpdf checks the file's structure and pdfinfo
  // counts its pages independently. Both tools must be installed, and the searched text must match
  // their output, including pdfinfo's padding.
  EXPECT_NE(tool_output("qpdf --check '" + file + "'").find("No syntax or stream encoding errors"), std::string::npos);
  EXPECT_NE(tool_output("pdfinfo '" + file + "'").find("Pages:           2"), std::string::npos);
  // Deleting the job unlocks the list again.
  EXPECT_EQ(engine.TAVO_List_Clear(), QC::QC_ERR_NONE);
}

// One HTTP request on the loopback, answered 200; the whole request is kept.
class OneRequestServer {
 public:
  // The address leaves the port at 0, so the system picks a free one and getsockname reads it back
  // for url(). The socket already listens before the thread starts, so a client that connects
  // early waits in the backlog.
  OneRequestServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // The shutdown wakes an accept that never got a client, so the join cannot hang on it; serve()
  // then returns on the negative descriptor.
  ~OneRequestServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::u16string url() const {
    const std::string text = "http://127.0.0.1:" + std::to_string(port_) + "/upload";
    // Widening char by char is enough because the URL is plain ASCII.
    return std::u16string(text.begin(), text.end());
  }
  // Not locked against the server's thread. Read it only after the upload has ended: serve() stops
  // appending before it sends the reply.
  const std::string& request() const { return request_; }

 private:
  void serve() {
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    char buffer[4096];
    // Read until the closing boundary of the form has arrived.
    for (;;) {
      const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      // Zero means the client closed its side and a negative value an error; either way what has
      // arrived is kept and the reply is still tried.
      if (got <= 0) break;
      request_.append(buffer, static_cast<std::size_t>(got));
      // A form ends with its boundary followed by two dashes and a line break. The first test
      // looks for that ending after the blank line that closes the headers, the second requires it
      // to be the very end: in a 500-byte request rfind gives 496, and 496 + 4 is 500. Testing the
      // collected text means a boundary split across two reads is still found.
      if (request_.find("--\r\n", request_.find("\r\n\r\n")) != std::string::npos &&
          request_.rfind("--\r\n") + 4 == request_.size())
        break;
    }
    // The length of 2 is the body "ok"; it has to change along with the body.
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    ::send(connection, reply.data(), reply.size(), 0);
    ::close(connection);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string request_;
};

TEST(UploadJob, SendsTheFileAsAFormAndReportsTheEnd) {
  EngineSetup setup(kAllSizesScript);
  const fs::path page = setup.folder() / "page.jpg";
  cv::imwrite(page.string(), quarters_page_mat(200, 150));
  OneRequestServer server;
  ASSERT_EQ(setup.engine().TAVO_Http_Create(page.u16string().c_str(), server.url().c_str(), u"scan", u"page-1.jpg"),
            QC::QC_ERR_NONE);
  // The first job has not been deleted yet, so a second one is refused.
  EXPECT_EQ(setup.engine().TAVO_Http_Create(page.u16string().c_str(), server.url().c_str(), u"scan", u"x.jpg"),
            QC::QC_ERR_BUSY);
  ASSERT_TRUE(setup.host().wait_for(kHttpMessage, 1, 30000));
  setup.engine().TAVO_Http_Delete();
  const auto ended = setup.host().received(kHttpMessage);
  // For this message wparam carries the error code, and 0 means the upload succeeded.
  EXPECT_EQ(ended.at(0).wparam, 0u);
  // The field and file names come from the call's last two arguments; the file on disk is called
  // page.jpg, so its own name is not what is sent.
  EXPECT_NE(server.request().find("name=\"scan\"; filename=\"page-1.jpg\""), std::string::npos) << server.request();
}

TEST(UploadJob, MissingFileIsReportedAsNotOpened) {
  EngineSetup setup(kAllSizesScript);
  // A null path is refused by the call itself and creates no job, so the next create is not busy.
  EXPECT_EQ(setup.engine().TAVO_Http_Create(nullptr, u"http://127.0.0.1:9/", u"f", u"n"), QC::QC_ERR_NULL_ARGUMENT);
  const std::u16string missing = (setup.folder() / "missing.jpg").u16string();
  // A path that does not exist is still accepted here; the failure only arrives with the end
  // message, as a code in wparam and a text in lparam. No server is started, since the job is
  // expected to fail on the local file.
  ASSERT_EQ(setup.engine().TAVO_Http_Create(missing.c_str(), u"http://127.0.0.1:9/", u"f", u"n"), QC::QC_ERR_NONE);
  ASSERT_TRUE(setup.host().wait_for(kHttpMessage, 1, 30000));
  setup.engine().TAVO_Http_Delete();
  const auto ended = setup.host().received(kHttpMessage);
  EXPECT_EQ(ended.at(0).wparam, static_cast<WPARAM>(QC::QC_ERR_OPEN_FILE));
  EXPECT_EQ(ended.at(0).text, u"failed to load local file");
}

}  // namespace
}  // namespace camvex::testing
