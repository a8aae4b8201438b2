// Build tool: enciphers a readable device file into the shipped form with the key of program.ini.
// Usage: make_device_file <program.ini> <source.xml> <target.xec>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "device_cipher.h"
#include "ini_file.h"

// Reads the key and the plain XML, enciphers the text in memory and writes the result as one
// binary file. The target is opened only after both inputs have passed, so a bad key or source
// leaves an existing target untouched.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <program.ini> <source.xml> <target.xec>\n", argv[0]);
    return 2;
  }
  IniFile program_ini(argv[1]);
  // A missing key becomes an empty one, which encrypt refuses.
  const std::string key = program_ini.read("Keys", "DeviceFileKey").value_or(std::string());
  std::ifstream source(argv[2], std::ios::binary);
  const std::string plain((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  const auto cipher = device_cipher::encrypt(plain, key);
  // Tested before the cipher result, so an unreadable source is not reported as a key problem.
  if (!source.good() && !source.eof()) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[2]);
    return 1;
  }
  if (!cipher) {
    std::fprintf(stderr, "%s: DeviceFileKey in %s must be 16 characters\n", argv[0], argv[1]);
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(cipher->data(), static_cast<std::streamsize>(cipher->size()));
  return out.good() ? 0 : 1;
}
