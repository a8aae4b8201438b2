// A formula task of nine regions through the formula worker (cut-outs, nine recognition requests
// to the local stub, two pandoc runs) against the same nine requests sent by curl one after
// another plus the same two pandoc runs, in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <win/text.h>
#include <win/thread.h>

#include "foundation/app_paths.h"
#include "foundation/conctrl_ini.h"
#include "foundation/program_globals.h"
#include "foundation/public_data.h"
#include "ocr/formula_document.h"
#include "ocr/formula_form_body.h"
#include "ocr/formula_recognition.h"
#include "ocr/main_task.h"
#include "system_functions.h"
#include "test_server.h"

namespace {

namespace fs = std::filesystem;

// The shell loops of the curl side spell out 0 to 8 and have to follow a change here.
constexpr int kRegions = 9;

// The order of the members matters: the certificates are made inside the folder and the server
// starts with the certificates, all before the constructor's body runs.
struct Setting {
  fs::path folder = fs::temp_directory_path() / ("orvex-formula-bench-" + std::to_string(::getpid()));
  http::test::TestCertificates certificates{folder / "certificates"};
  http::test::TestServer server{certificates, "good"};
  fs::path image = folder / "page.png";
  std::vector<RECT> regions;

  Setting() {
    for (const char* sub : {"home", "temp", "bin", "curl", "docs"}) fs::create_directories(folder / sub);
    ::setenv("HOME", (folder / "home").c_str(), 1);
    // The temporary stream is closed with the statement, so the file is complete before anything
    // reads it through ORVEX_PROGRAM_INI.
    std::ofstream(folder / "program.ini")
        << "[Services]\nAccountService = " << server.base()
        << "\n[Identity]\nAppKey = k\n[Tls]\nCaFile = " << certificates.ca().string() << "\n";
    ::setenv("ORVEX_PROGRAM_INI", (folder / "program.ini").c_str(), 1);
    // The finished document is "opened" by a stand-in that does nothing.
    std::ofstream(folder / "bin" / "xdg-open") << "#!/bin/sh\nexit 0\n";
    // Without the execute bit the search through PATH would pass the script over. Its folder is
    // put in front of PATH below, so it is found before an installed xdg-open.
    fs::permissions(folder / "bin" / "xdg-open", fs::perms::owner_all);
    ::setenv("PATH", ((folder / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
    // Comes after HOME has been redirected, so that folders derived from it lie in the bench's own
    // folder.
    GetKnownFolders();
    g_conctrlIni.Init(win::utf8_to_utf16((folder / "none").string()) + u"/", CPublicData::GetInfoPath(), u"config.ini");
    g_appPaths.tempFolder = win::utf8_to_utf16((folder / "temp").string()) + u"/";
    g_strProgramFolder = win::utf8_to_utf16(ORVEX_PROGRAM_DIR_DEFAULT) + u"/";
    g_strLanguageCode = u"eng";
    g_bNetworkConnected = 1;
    cv::Mat page(600, 900, CV_8UC3, cv::Scalar(255, 255, 255));
    for (int k = 0; k < kRegions; ++k) {
      // Three columns and three rows of 300 x 200 cells. Region 4 has x = 300 and y = 200, which
      // gives the rectangle 320, 240, 580, 360; region 8 ends at 880, 560, still inside the 900 x
      // 600 page.
      const int x = (k % 3) * 300;
      const int y = (k / 3) * 200;
      cv::putText(page, "x^" + std::to_string(k), {x + 40, y + 120}, cv::FONT_HERSHEY_SIMPLEX, 2.0, {0, 0, 0}, 3);
      regions.push_back(RECT{x + 20, y + 40, x + 280, y + 160});
    }
    cv::imwrite(image.string(), page);
    // curl's side: the same cut-outs in the same form bodies.
    for (int k = 0; k < kRegions; ++k) {
      const RECT& r = regions[static_cast<std::size_t>(k)];
      std::vector<uchar> jpeg;
      cv::imencode(".jpg", page(cv::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top)), jpeg);
      std::string bytes(jpeg.begin(), jpeg.end());
      // Named by region number, the name under which prepare.sh picks the picture up.
      std::ofstream(folder / "curl" / (std::to_string(k) + ".jpg"), std::ios::binary) << bytes;
    }
  }
  ~Setting() {
    // The server goes first, as the folder removed next holds its certificates.
    server.stop();
    fs::remove_all(folder);
  }
};

// Built on first use and shared by both benchmarks, so they talk to the same server and use the
// same page. It is torn down when the process exits.
Setting& setting() {
  static Setting instance;
  return instance;
}

void BM_FormulaTaskOfNineRegions(benchmark::State& state) {
  Setting& s = setting();
  // Not called directly: tasks reach it through MainTaskList. It outlives the loop, so its start
  // is not part of the timing.
  FormulaRecognition worker;
  int number = 0;
  for (auto _ : state) {
    MainTask_INFO task;
    task.nExportType = ocr_type_FORMULA;
    task.nStatus = TaskStatus_Waiting;
    task.vecFilePath = {win::utf8_to_utf16(s.image.string())};
    // A new name for each iteration (1.docx, 2.docx and so on), so no task meets the document of
    // an earlier one.
    task.strSavePath = win::utf8_to_utf16((s.folder / "docs" / (std::to_string(++number) + ".docx")).string());
    task.vecFormulaRect = s.regions;
    const std::size_t index = MainTaskList.append(task);
    MainTask_INFO now;
    // Looks at a copy of the task every millisecond until it is neither waiting nor being
    // processed, so the measured time can include about a millisecond of polling.
    while (MainTaskList.copy_at(index, now) &&
           (now.nStatus == TaskStatus_Waiting || now.nStatus == TaskStatus_Processing)) {
      win::sleep_ms(1);
    }
    if (now.nStatus != TaskStatus_Completed) state.SkipWithError("the task did not complete");
  }
}
BENCHMARK(BM_FormulaTaskOfNineRegions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CurlNineRequestsAndPandoc(benchmark::State& state) {
  Setting& s = setting();
  const fs::path curl = s.folder / "curl";
  // The form bodies are made once, outside the timing: curl only sends them.
  const std::string prepare =
      "set -e; cd '" + curl.string() +
      "'; for k in 0 1 2 3 4 5 6 7 8; do "
      "printf 'u_id=&sn=&requestId=00000000000000000000000000000000&fileBase64=' > body$k; "
      "printf 'data:image/jpg;base64,%s' \"$(base64 -w0 $k.jpg)\" | python3 -c "
      "'import sys, urllib.parse; sys.stdout.write(urllib.parse.quote_plus(sys.stdin.read(), safe=\"-_.~\"))' "
      ">> body$k; done; printf '$x$\\r\\n\\r\\n' > Formula.txt\n";
  // The requests run strictly one after another. With --fail an HTTP error becomes a failing exit
  // code, and set -e then ends the script, so the benchmark reports it instead of timing a partial
  // run.
  const std::string run = "set -e; cd '" + curl.string() + "'; for k in 0 1 2 3 4 5 6 7 8; do " +
                          "curl -s -o /dev/null --fail --cacert '" + s.certificates.ca().string() +
                          "' -H 'Content-Type: application/x-www-form-urlencoded' --data-binary @body$k '" +
                          s.server.base() + "/api/mathpix/recognize'; done; " +
                          "pandoc --quiet -f markdown -t latex -o Formula.tex Formula.txt; " +
                          "pandoc --quiet -f latex -t docx --reference-doc='" + ORVEX_PROGRAM_DIR_DEFAULT +
                          "/pandoc/FormulaRecoTemplate_eng.docx' -o out.docx Formula.tex\n";
  // This script percent-encodes the base64 text, because a plain + in a form body would be read as
  // a space; it is written as %2B. It also leaves the Formula.txt that the first pandoc run
  // converts.
  std::ofstream(curl / "prepare.sh") << prepare;
  std::ofstream(curl / "run.sh") << run;
  if (std::system(("sh '" + (curl / "prepare.sh").string() + "'").c_str()) != 0) state.SkipWithError("no bodies");
  const std::string command = "sh '" + (curl / "run.sh").string() + "'";
  for (auto _ : state) {
    // The time includes starting the shell and a new curl process for each request.
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl or pandoc failed");
  }
}
BENCHMARK(BM_CurlNineRequestsAndPandoc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
