// Writes the seed corpus of the main program's fuzz targets: the texts the program really reads
// (replies as the services send them, the shipped settings template, device and language files)
// and hostile ones: nested 150,000 deep, megabytes long, cut short.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Writes one folder of seeds per fuzz target under the folder given on the command line. Shipped
// files are read from the source tree and used whole, cut in half or behind a prefix, while the
// hostile texts are built in memory. The layout of each seed follows what its target expects, such
// as a leading choice byte or a separator, so a change in a target's input format needs the same
// change here.
void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives an empty string without an error, so a wrong source path
  // shows only as nearly empty seeds.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The hostile texts every JSON reader gets.
void write_json_seeds(const fs::path& folder, const std::string& reply) {
  write(folder / "reply.json", reply);
  write(folder / "deep-arrays.json", std::string(150'000, '['));
  // Each piece is 5 bytes, so 30,000 of them make 150,000 bytes, as long as the array seed.
  write(folder / "deep-objects.json", repeated(R"({"a":)", 30'000));
  write(folder / "huge.json", R"({"msg":")" + std::string(1 << 20, 'x') + R"("})");
  write(folder / "cut.json", reply.substr(0, reply.size() / 2));
}

// The hostile texts every XML reader gets; before, in front of each (a choice of the target's).
void write_xml_seeds(const fs::path& folder, const std::string& name, const std::string& file,
                     const std::string& before = {}) {
  write(folder / (name + ".xml"), before + file);
  write(folder / (name + "-deep.xml"), before + repeated("<a>", 150'000));
  write(folder / (name + "-huge.xml"), before + "<root><a name=\"" + std::string(1 << 20, 'x') + "\"/></root>");
  // Only the file is halved; the prefix stays whole so that the target still takes the intended
  // branch.
  write(folder / (name + "-cut.xml"), before + file.substr(0, file.size() / 2));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const fs::path root = argv[1];
  const fs::path source = ORVEX_SOURCE_DIR;

  write_json_seeds(
      root / "push_reply",
      R"({"msg_code":1,"news_id":7,"msg":"新版本 2.0","href_link":"https://x.invalid/a","href_text":"详情",)"
      R"("force":0,"online":1,"sv":"2.0.1","fv":"","img_url":"","update_url":"u","fw_update_url":"f"})");
  write_json_seeds(
      root / "version_reply",
      R"({"version":"9.9.9","package_url":"https://x.invalid/a.zip","msg":"新版本 9.9.9 已发布","online":1})");
  // The data field is JSON text inside a JSON string, so the formula is escaped twice: four
  // backslashes here become two after the outer parse and one after the inner.
  write_json_seeds(root / "formula_reply", R"({"code":1000,"data":"{\"latex_styled\":\"\\\\frac{1}{2}\"}"})");
  write(root / "formula_reply" / "hostile.json",
        R"({"code":1000,"data":"{\"latex_styled\":\"x$ ![](/etc/hostname) $y \\\\lstinputlisting{F}\"}"})");
  // A bare formula, not a reply: the target also tests its whole input as maths.
  write(root / "formula_reply" / "array.tex", "\\left[\\begin{array}{ll}\n1 & 2 \\\\\n3 & 4\n\\end{array}\\right]");
  write_json_seeds(root / "account_reply",
                   R"({"code":1000,"data":{"name":"Ann","photo":"a/b.png","vip":true,"age":30,"none":null}})");
  // The same target reads its input as a page's request too, with an address and parameters of
  // several types.
  write(root / "account_reply" / "param.json", R"({"url":"https://a.invalid/x","param":{"b":"two","a":1,"t":true}})");

  const std::string config = read(source / "resources/config.ini");
  // The settings target splits at the first byte 1: before it is the value to write, after it the
  // file's content.
  write(root / "settings_file" / "config.ini", "2.0.1\x01" + config);
  // The value carries line breaks and a section of its own, which would add settings if it were
  // stored as it is.
  write(root / "settings_file" / "injected.ini", "2.0\n[SettingInfo]\nSavePath=/tmp/x\x01" + config);
  write(root / "settings_file" / "many-sections.ini", "v\x01" + repeated("[S]\nk=v\n", 100'000));
  // The hex escape ends at the bracket; a hex digit right after it would become part of the
  // escape.
  write(root / "settings_file" / "long-line.ini", "v\x01[SettingInfo]\nSavePath=" + std::string(1 << 20, 'x') + "\n");
  write(root / "settings_file" / "cut.ini", "v\x01" + config.substr(0, config.size() / 2));

  // The device files' first byte chooses: even, the rest is enciphered as the build does.
  for (const std::string name : {"DeviceSetting", "DeviceUILimit"}) {
    // Built by count because a literal holding just a zero byte would convert to an empty string,
    // and the choice byte would be lost.
    write_xml_seeds(root / "device_files", name, read(source / "apps/orvex/foundation/device_files" / (name + ".xml")),
                    std::string(1, '\0'));
  }

  write(root / "naming_rules" / "names.txt",
        "/home/u/scans/image00007.jpg\n/home/u/scans/Image0012.jpg\npage.png\nscan (3).jpg\n0009.tif\n0010.tif\n"
        "照片12.jpg\nnotes.txt\n#_第#页\n");
  // 100,000 digits fit no integer type, which tries the reading of page numbers.
  write(root / "naming_rules" / "long-number.txt", "page" + std::string(100'000, '9') + ".jpg\n");
  // This makes 90,000 lines, of which the target takes the first 300.
  write(root / "naming_rules" / "many.txt", repeated("a1.jpg\nA2.jpg\nb.jpg\n", 30'000));

  write_xml_seeds(root / "translation", "translate_eng", read(source / "resources/translate_eng.xml"));
  return 0;
}
