// The settings store against SimpleIni itself, and the language-file reader against tinyxml2
// parsing the same file, each pair in the same run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#define SI_CONVERT_ICU
#include <SimpleIni.h>
#include <tinyxml2.h>

#include <win/text.h>

#include "conctrl_ini.h"
#include "translate_xml.h"

namespace {

constexpr int kSections = 30;
constexpr int kKeysPerSection = 10;
constexpr int kTranslations = 5000;

// Members initialise in the order they are declared, so folder must come first: the two paths
// below are built from it. The process id in its name keeps two runs at the same time out of each
// other's files.
struct Files {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orvex-settings-bench-" + std::to_string(::getpid()));
  std::filesystem::path settings = folder / "config.ini";
  std::filesystem::path language = folder / "translate_eng.xml";
  // Kept in memory after the file is written, so that BM_WriteSameBytesOnce can write exactly
  // these bytes.
  std::string settings_text;

  Files() {
    std::filesystem::create_directories(folder);
    for (int section = 0; section < kSections; ++section) {
      settings_text += "[Section" + std::to_string(section) + "]\n";
      for (int key = 0; key < kKeysPerSection; ++key) {
        // With ten keys to a section the number differs for each entry: Key7 of Section17 starts
        // as "value of a setting 1707".
        settings_text +=
            "Key" + std::to_string(key) + " = value of a setting " + std::to_string(section * 100 + key) + "\n";
      }
    }
    // The temporary stream closes at the end of this statement, and xml at the end of the
    // constructor, so both files are complete before a benchmark opens them.
    std::ofstream(settings) << settings_text;
    std::ofstream xml(language);
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language name=\"English\">\n";
    for (int i = 0; i < kTranslations; ++i) {
      xml << "  <Text keyText=\"界面文本 " << i << "\" dstText=\"Interface text " << i << "\"/>\n";
    }
    xml << "</Language>\n";
  }
  ~Files() { std::filesystem::remove_all(folder); }
};

// The files are written on the first call and removed at program exit. Each benchmark calls this
// before its loop, so writing them is not timed.
Files& files() {
  static Files instance;
  return instance;
}

void BM_GetStringFromUnchangedFile(benchmark::State& state) {
  CConctrlIni ini;
  ini.Init(u"/nonexistent/", win::utf8_to_utf16(files().folder.string()) + u"/", u"config.ini");
  for (auto _ : state) {
    benchmark::DoNotOptimize(ini.GetString(u"Section17", u"Key7", u""));
  }
}
BENCHMARK(BM_GetStringFromUnchangedFile);

void BM_LookupInParsedSimpleIni(benchmark::State& state) {
  CSimpleIniA ini;
  // Has SimpleIni take the file's bytes as UTF-8; it must be set before LoadFile.
  ini.SetUnicode(true);
  ini.LoadFile(files().settings.c_str());
  for (auto _ : state) {
    // GetValue returns a pointer into the parsed data; the std::string around it adds the cost of
    // handing the caller a copy.
    benchmark::DoNotOptimize(std::string(ini.GetValue("Section17", "Key7", "")));
  }
}
BENCHMARK(BM_LookupInParsedSimpleIni);

void BM_SetString(benchmark::State& state) {
  CConctrlIni ini;
  ini.Init(u"/nonexistent/", win::utf8_to_utf16(files().folder.string()) + u"/", u"config.ini");
  int value = 0;
  for (auto _ : state) {
    // The counter makes each value differ from the one before, so no round sets what is already
    // there.
    ini.SetString(u"Section17", u"Key7", win::utf8_to_utf16(std::to_string(++value)));
  }
}
BENCHMARK(BM_SetString);

// The same bytes written once into a file of their own.
void BM_WriteSameBytesOnce(benchmark::State& state) {
  const std::string path = (files().folder / "plain.ini").string();
  for (auto _ : state) {
    // O_TRUNC empties the file each round, so its length stays that of settings_text. Opening and
    // closing are timed along with the write, but nothing forces the data to the disk.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    benchmark::DoNotOptimize(::write(descriptor, files().settings_text.data(), files().settings_text.size()));
    ::close(descriptor);
  }
}
BENCHMARK(BM_WriteSameBytesOnce);

void BM_ReadTranslateMap(benchmark::State& state) {
  const std::u16string path = win::utf8_to_utf16(files().language.string());
  for (auto _ : state) {
    benchmark::DoNotOptimize(CTranslateXml::GetInstance()->ReadTranslateMap(path));
  }
}
BENCHMARK(BM_ReadTranslateMap)->Unit(benchmark::kMillisecond);

void BM_TinyXml2ParseOnly(benchmark::State& state) {
  for (auto _ : state) {
    // A new document each round, so building and freeing its nodes is part of the time.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    benchmark::DoNotOptimize(document.LoadFile(files().language.c_str()));
  }
}
BENCHMARK(BM_TinyXml2ParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace
