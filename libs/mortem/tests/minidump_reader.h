// Reads back a minidump file for the tests, checking every offset against the file size.
#pragma once

#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "minidump_format.h"

// Turns the bytes of a minidump into plain structs that tests can inspect. The reader checks the
// header, indexes the stream directory by type, then follows file offsets to the system,
// exception, thread, memory and module records. Fixed-size records are copied out through one
// range-checked helper, so a truncated dump ends in a std::runtime_error. Callers keep the reader
// to fetch the bytes of a memory range, since the result holds only descriptors.
struct ReadModule {
  std::uint64_t base;
  std::uint32_t size;
  std::string name;
};

struct ReadMinidump {
  mortem::Header header{};
  std::map<std::uint32_t, mortem::LocationDescriptor> streams;
  mortem::SystemInfo system{};
  std::string version_text;
  mortem::ExceptionStream exception{};
  std::vector<mortem::Thread> threads;
  mortem::ContextAmd64 context{};
  std::vector<mortem::MemoryDescriptor> memory;
  std::vector<ReadModule> modules;

  // The end is exclusive: base 0x1000 with size 0x200 holds 0x11FF but not 0x1200.
  bool holds(std::uint64_t address) const {
    for (const ReadModule& module : modules) {
      if (address >= module.base && address < module.base + module.size) {
        return true;
      }
    }
    return false;
  }
};

class MinidumpReader {
 public:
  explicit MinidumpReader(std::string bytes) : bytes_(std::move(bytes)) {}

  ReadMinidump read() {
    ReadMinidump dump;
    dump.header = at<mortem::Header>(0);
    // Only the low 16 bits of the version are compared, so 0x1234A793 passes; the high half may
    // vary by writer.
    if (dump.header.signature != mortem::kMinidumpSignature || (dump.header.version & 0xFFFF) != 0xA793) {
      throw std::runtime_error("not a minidump");
    }
    for (std::uint32_t i = 0; i < dump.header.number_of_streams; ++i) {
      const auto entry = at<mortem::Directory>(dump.header.stream_directory_rva + i * sizeof(mortem::Directory));
      // If a type occurs twice, the later directory entry wins.
      dump.streams[entry.stream_type] = entry.location;
    }
    dump.system = at<mortem::SystemInfo>(stream(dump, mortem::kSystemInfoStream).rva);
    dump.version_text = string_at(dump.system.csd_version_rva);
    dump.exception = at<mortem::ExceptionStream>(stream(dump, mortem::kExceptionStream).rva);
    // The registers at the crash are reached through the exception stream, not the thread list.
    dump.context = at<mortem::ContextAmd64>(dump.exception.thread_context.rva);

    const std::uint32_t threads = stream(dump, mortem::kThreadListStream).rva;
    for (std::uint32_t i = 0; i < at<std::uint32_t>(threads); ++i) {
      // Records follow a 4-byte count, so record 2 starts at threads + 4 + 2 * sizeof(Thread).
      dump.threads.push_back(at<mortem::Thread>(threads + 4 + i * sizeof(mortem::Thread)));
    }
    const std::uint32_t memory = stream(dump, mortem::kMemoryListStream).rva;
    for (std::uint32_t i = 0; i < at<std::uint32_t>(memory); ++i) {
      const auto range = at<mortem::MemoryDescriptor>(memory + 4 + i * sizeof(mortem::MemoryDescriptor));
      // Checked here because memory_of slices with substr, which would silently shorten a range
      // running past the end.
      check_range(range.memory.rva, range.memory.data_size);
      dump.memory.push_back(range);
    }
    const std::uint32_t modules = stream(dump, mortem::kModuleListStream).rva;
    for (std::uint32_t i = 0; i < at<std::uint32_t>(modules); ++i) {
      const auto module = at<mortem::Module>(modules + 4 + i * sizeof(mortem::Module));
      dump.modules.push_back({module.base_of_image, module.size_of_image, string_at(module.module_name_rva)});
    }
    return dump;
  }

  // The bytes a memory range holds in the file.
  std::string memory_of(const mortem::MemoryDescriptor& range) const {
    return bytes_.substr(range.memory.rva, range.memory.data_size);
  }

 private:
  template <typename T>
  T at(std::uint64_t offset) const {
    check_range(offset, sizeof(T));
    T value;
    // File offsets need not be aligned for T, so the bytes are copied rather than read through a
    // cast pointer.
    std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return value;
  }

  void check_range(std::uint64_t offset, std::uint64_t size) const {
    if (offset + size > bytes_.size()) {
      throw std::runtime_error("offset " + std::to_string(offset) + " outside the file");
    }
  }

  static mortem::LocationDescriptor stream(const ReadMinidump& dump, std::uint32_t type) {
    const auto found = dump.streams.find(type);
    if (found == dump.streams.end()) {
      throw std::runtime_error("stream " + std::to_string(type) + " missing");
    }
    return found->second;
  }

  // A length-prefixed UTF-16 string; the tests only compare ASCII names.
  std::string string_at(std::uint32_t offset) const {
    const auto length = at<std::uint32_t>(offset);
    check_range(offset + 4, length + 2);
    std::string text;
    for (std::uint32_t i = 0; i < length; i += 2) {
      text += static_cast<char>(at<char16_t>(offset + 4 + i));
    }
    // The length counts bytes without the terminator: a 6-letter name has length 12, its
    // characters begin at offset + 4 and its zero is at offset + 16.
    if (at<char16_t>(offset + 4 + length) != 0) {
      throw std::runtime_error("string not terminated");
    }
    return text;
  }

  std::string bytes_;
};
