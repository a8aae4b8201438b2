// The account pages under Xvfb with the real web engine: the scripted HTTPS server (its CA
// trusted through an NSS database in the test HOME) serving a log-in, a registration and a
// personal page, each asking the program something through the bridge, and the look of a window
// once its page has painted.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <window_test_support.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "formula_service_fixture.h"

class FormulaWebFixture : public FormulaServiceFixture {
 protected:
  static constexpr int kPageWaitMs = 120000;

  static void SetUpTestSuite() {
    SetUpService("formula-web");
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    const std::filesystem::path nss = folder_ / "home" / ".pki" / "nssdb";
    std::filesystem::create_directories(nss);
    const std::string database = "sql:" + nss.string();
    ASSERT_EQ(std::system(("certutil -d " + database + " -N --empty-password").c_str()), 0);
    ASSERT_EQ(
        std::system(
            ("certutil -d " + database + " -A -t C,, -n orvex-test-ca -i " + certificates_->ca().string()).c_str()),
        0);
    write_ini("WebPages = " + server_->base() + "/files/\nProbeAddress = " + server_->base() + "/status/200");
    const std::filesystem::path files = server_->folder() / "files";
    std::filesystem::create_directories(files);
    std::ofstream(files / "login") << bridge_page("Log in", "{tagname: 'LANG', callback: 'cb'}");
    std::ofstream(files / "register") << bridge_page("Register", "{tagname: 'OVERSEAS', callback: 'cb'}");
    std::ofstream(files / "person") << bridge_page(
        "My account", "{tagname: 'FORWARD', param: {url: 'https://127.0.0.1:" + std::to_string(server_->port()) +
                          "/files/other', type: 'h5'}}");
    std::ofstream(files / "other") << bridge_page("Other origin", "{tagname: 'SAVEUSER', callback: 'cb'}");
  }
  static void TearDownTestSuite() { TearDownService(); }

  // The window's picture once something besides white shows below its title bar, saved under
  // screenshots/ocr; empty when nothing painted in time.
  static QImage painted_screenshot(QWidget* window, const QString& name) {
    QImage picture;
    const bool painted = startup_test::WaitUntil(
        [&] {
          if (!window->isVisible()) return false;
          picture = window->grab().toImage();
          for (int y = 45; y < picture.height(); y += 3) {
            for (int x = 5; x < picture.width(); x += 3) {
              if (qGray(picture.pixel(x, y)) < 128) return true;
            }
          }
          return false;
        },
        kPageWaitMs);
    if (!painted) return {};
    QDir().mkpath(QStringLiteral("screenshots/ocr"));
    EXPECT_TRUE(picture.save(QStringLiteral("screenshots/ocr/") + name + QStringLiteral(".png")));
    return picture;
  }

 private:
  // A page whose tavo.cb shows, as its title, what jsToNative returned and the answer it got.
  static std::string bridge_page(const std::string& heading, const std::string& command) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>waiting</title></head>"
           "<body style=\"font: 24px sans-serif; color: #202020\"><h1>" +
           heading +
           "</h1><script>var first = '';"
           "window.tavo = { cb: function (a) { document.title = first + '|' + JSON.stringify(a); return 1; } };"
           "first = jsToNative(JSON.stringify(" +
           command + "));</script></body></html>";
  }
};
