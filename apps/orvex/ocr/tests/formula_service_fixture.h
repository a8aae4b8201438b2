// The surroundings of the account service tests: a temporary HOME and info folder, the scripted
// HTTPS server with its CA trusted through program.ini, the logger, and a stand-in "xdg-open"
// on PATH that records what it was asked to open.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <win/text.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/app_paths.h"
#include "foundation/conctrl_ini.h"
#include "foundation/logger.h"
#include "foundation/public_data.h"
#include "test_server.h"

class FormulaServiceFixture : public ::testing::Test {
 protected:
  static void SetUpService(const std::string& name) {
    folder_ = std::filesystem::temp_directory_path() / ("orvex-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    for (const char* sub : {"home", "data", "log", "bin"}) std::filesystem::create_directories(folder_ / sub);
    ::setenv("HOME", (folder_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    const std::filesystem::path opener = folder_ / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > " << (folder_ / "opened").string() << "\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    ::setenv("PATH", ((folder_ / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
    certificates_ = new http::test::TestCertificates(folder_ / "certificates");
    server_ = new http::test::TestServer(*certificates_, "good");
    GetKnownFolders();
    g_conctrlIni.Init(win::utf8_to_utf16((folder_ / "none").string()) + u"/", CPublicData::GetInfoPath(),
                      u"config.ini");
    g_logger.Open((folder_.string() + "/log/").c_str());
  }
  static void TearDownService() {
    g_logger.Close();
    delete server_;
    delete certificates_;
    std::filesystem::remove_all(folder_);
    ::unsetenv("ORVEX_PROGRAM_INI");
  }

  // program.ini with the [Services] lines given and the test identity, key and CA.
  static void write_ini(const std::string& services) {
    const std::filesystem::path ini = folder_ / "program.ini";
    std::ofstream(ini) << "[Services]\n"
                       << services << "\n[Identity]\nAppKey = k\n[Keys]\nAccountDataKey = "
                       << "0123456789abcdef0123456789abcdef\n[Tls]\nCaFile = " << certificates_->ca().string() << "\n";
    ::setenv("ORVEX_PROGRAM_INI", ini.c_str(), 1);
  }

  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // What the stand-in opener was last asked to open, waited for: it runs on its own.
  static bool opened_becomes(const std::string& path) {
    for (int wait = 0; wait < 600; ++wait) {
      if (read_file(folder_ / "opened") == path) return true;
      ::usleep(50'000);
    }
    return false;
  }

  static std::string log_text() {
    g_logger.Close();
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "log")) text += read_file(entry.path());
    g_logger.Open((folder_.string() + "/log/").c_str());
    return text;
  }

  static inline std::filesystem::path folder_;
  static inline http::test::TestCertificates* certificates_ = nullptr;
  static inline http::test::TestServer* server_ = nullptr;
};
