// The mappings of this process, read from /proc/self/maps with plain system calls only,
// so that it can run while the process is crashing (no heap, no locks).
#pragma once

#include <cstddef>
#include <cstdint>

namespace mortem {

struct MappedModule {
  std::uint64_t start;
  std::uint64_t end;
  const char* name;  // the file's path, not terminated
  std::uint32_t name_length;
  bool is_executable;
};

class ProcessMaps {
 public:
  static constexpr int kMaxModules = 1024;

  // Reads the maps, gathering the file mappings into modules (one per file mapped from
  // offset 0 onwards) and the stack: the mapping that holds `stack_pointer`, or the one
  // just above it when the stack overflowed. False when they cannot be read.
  bool load(std::uint64_t stack_pointer);

  int module_count() const { return module_count_; }
  const MappedModule& module(int index) const { return modules_[index]; }
  std::uint64_t stack_mapping_start() const { return stack_start_; }
  std::uint64_t stack_mapping_end() const { return stack_end_; }

 private:
  void take_line(const char* line, std::size_t length);
  char* keep_name(const char* name, std::size_t length);

  MappedModule modules_[kMaxModules];
  int module_count_ = 0;
  char names_[256 * 1024];
  std::size_t names_used_ = 0;
  std::uint64_t stack_pointer_ = 0;
  std::uint64_t stack_start_ = 0;
  std::uint64_t stack_end_ = 0;
};

}  // namespace mortem
