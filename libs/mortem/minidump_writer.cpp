// The minidump's layout worked out in advance, then written in one pass with plain system calls.
#include "minidump_writer.h"

#include <cerrno>
#include <cpuid.h>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "process_maps.h"

namespace mortem {
namespace {

// Turns the saved state of one crashed thread into a dump file. write_minidump reads the process
// maps around the crash's stack pointer, picks the stack bytes and the executable modules, and
// fixes every offset in a Layout. It then writes the parts in ascending offset order through a
// DumpFile, which pads up to each offset and remembers a failure. The directory goes out before
// the parts it points at, so the sizes used for the layout must match the bytes written later.
// describe_system gathers the machine's facts separately, and its result is passed in. The maps
// object is shared by all calls, so dumps must not be written concurrently.
constexpr std::uint32_t kStreamCount = 5;
// Stack bytes kept above the stack pointer, and below it the red zone that leaf
// functions may use without moving the pointer.
constexpr std::uint64_t kStackBytes = 64 * 1024;
constexpr std::uint64_t kRedZone = 128;

// Rounds up to a multiple of 8: 13 becomes 20, then 16 once the low three bits are cleared, while
// 16 stays 16.
constexpr std::uint32_t align8(std::uint32_t value) { return (value + 7) & ~7u; }

// Sequential writer that pads to the offsets worked out in advance.
class DumpFile {
 public:
  // The descriptor is borrowed: write_minidump opens it and closes it.
  explicit DumpFile(int fd) : fd_(fd) {}

  // Repeats until all bytes are out, since the kernel may take fewer than asked. After a failure
  // every later call does nothing, so callers can write part after part and ask is_ok once at the
  // end.
  void write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (is_ok_ && size > 0) {
      const ssize_t written = ::write(fd_, bytes, size);
      if (written < 0 && errno == EINTR) {
        continue;
      }
      // Zero bytes taken counts as a failure too; otherwise the loop could spin forever without
      // progress.
      if (written <= 0) {
        is_ok_ = false;
        return;
      }
      bytes += written;
      size -= static_cast<std::size_t>(written);
      position_ += static_cast<std::uint32_t>(written);
    }
  }

  // Copies memory of the process; pages that cannot be read are written as zeros.
  void write_memory(std::uint64_t address, std::uint64_t size) {
    constexpr std::uint64_t kPage = 4096;
    static const char zeros[kPage] = {};
    while (is_ok_ && size > 0) {
      // A chunk ends at a page boundary at the latest, so an unreadable page costs no bytes of its
      // neighbours. From address 0x1F80 the first chunk is 128 bytes, and the next ones are whole
      // pages.
      const std::uint64_t chunk = size < kPage - address % kPage ? size : kPage - address % kPage;
      // A raw system call: the kernel copies the memory, and a sanitizer's check of the
      // buffer would stop at the poisoned parts of a stack.
      const auto written = static_cast<ssize_t>(syscall(SYS_write, fd_, address, chunk));
      if (written < 0 && errno == EFAULT) {
        // Zeros of the same length keep the dump's size and offsets as promised in the layout.
        // write moves position_ itself, so just address and size are advanced below.
        write(zeros, chunk);
      } else if (written <= 0) {
        is_ok_ = false;
        return;
      } else {
        // The kernel may have taken part of the chunk. Advancing by that count and starting over
        // works out a new chunk from the new address, and skips the full step below.
        position_ += static_cast<std::uint32_t>(written);
        address += static_cast<std::uint64_t>(written);
        size -= static_cast<std::uint64_t>(written);
        continue;
      }
      address += chunk;
      size -= chunk;
    }
  }

  // Fills the gap in pieces of at most 16 bytes, so a gap of 20 takes 16 and then 4. It cannot
  // move backwards: when the position is already at or past the offset, nothing is written.
  void pad_to(std::uint32_t offset) {
    static const char zeros[16] = {};
    while (is_ok_ && position_ < offset) {
      write(zeros, offset - position_ < sizeof zeros ? offset - position_ : sizeof zeros);
    }
  }

  bool is_ok() const { return is_ok_; }

 private:
  int fd_;
  // Bytes written so far, which equals the file offset because the file starts out empty.
  std::uint32_t position_ = 0;
  bool is_ok_ = true;
};

// Decodes UTF-8 one code point at a time (a broken byte becomes U+FFFD) and hands out
// UTF-16 units. Paths come from the kernel and are nearly always plain ASCII.
template <typename Sink>
void for_each_utf16_unit(const char* text, std::size_t length, Sink sink) {
  std::size_t pos = 0;
  while (pos < length) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    // Bytes that follow the lead byte. Leads from 0x80 to 0xC1 get 0: they are stray continuation
    // bytes or would start an overlong form, and they stay U+FFFD.
    const std::size_t continuation = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
    std::uint32_t code_point = lead < 0x80 ? lead : 0xFFFD;
    std::size_t used = 1;
    // The whole sequence must lie inside the text, which need not be terminated. One cut off at
    // the end falls back to U+FFFD for its lead byte.
    if (lead >= 0x80 && continuation > 0 && pos + continuation < length) {
      // The mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 continuation bytes.
      // For 0xC3 0xA9 the value starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
      std::uint32_t value = lead & (0x3Fu >> continuation);
      std::size_t i = 1;
      for (; i <= continuation && (static_cast<unsigned char>(text[pos + i]) & 0xC0) == 0x80; ++i) {
        value = (value << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
      }
      // Otherwise just the lead byte is consumed, and decoding resumes at the byte after it, which
      // may be a valid start.
      if (i > continuation && value <= 0x10FFFF) {
        code_point = value;
        used = continuation + 1;
      }
    }
    pos += used;
    // Code points beyond 16 bits become a surrogate pair. U+1F600 leaves 0xF600, whose upper bits
    // give 0xD83D and whose lower ten bits give 0xDE00.
    if (code_point >= 0x10000) {
      sink(static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10)));
      sink(static_cast<char16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF)));
    } else {
      sink(static_cast<char16_t>(code_point));
    }
  }
}

// Counts with the same decoder that write_string uses, so the sizes in the layout agree with the
// text written, broken bytes included.
std::uint32_t utf16_length(const char* text, std::size_t length) {
  std::uint32_t units = 0;
  for_each_utf16_unit(text, length, [&units](char16_t) { ++units; });
  return units;
}

// A MINIDUMP_STRING: its byte length, the UTF-16 text and a zero unit.
std::uint32_t string_size(std::uint32_t units) { return 4 + 2 * units + 2; }

void write_string(DumpFile& file, const char* text, std::size_t length) {
  // The stored length leaves out the zero unit, while string_size includes it.
  const std::uint32_t bytes = 2 * utf16_length(text, length);
  file.write(&bytes, sizeof bytes);
  char16_t buffer[256];
  std::size_t used = 0;
  for_each_utf16_unit(text, length, [&](char16_t unit) {
    buffer[used++] = unit;
    // Flushing as soon as the buffer is full leaves at most 255 units after the loop, so the
    // terminator always has room.
    if (used == 256) {
      file.write(buffer, sizeof buffer);
      used = 0;
    }
  });
  buffer[used++] = 0;
  file.write(buffer, used * sizeof(char16_t));
}

// Starts from an all-zero record, so any register not copied here reads as zero in the dump.
ContextAmd64 context_of(const CrashContext& crash) {
  ContextAmd64 context{};
  const greg_t* registers = crash.registers.uc_mcontext.gregs;
  const auto reg = [registers](int index) { return static_cast<std::uint64_t>(registers[index]); };
  context.context_flags = kContextAmd64Full;
  context.rax = reg(REG_RAX), context.rcx = reg(REG_RCX), context.rdx = reg(REG_RDX), context.rbx = reg(REG_RBX);
  context.rsp = reg(REG_RSP), context.rbp = reg(REG_RBP), context.rsi = reg(REG_RSI), context.rdi = reg(REG_RDI);
  context.r8 = reg(REG_R8), context.r9 = reg(REG_R9), context.r10 = reg(REG_R10), context.r11 = reg(REG_R11);
  context.r12 = reg(REG_R12), context.r13 = reg(REG_R13), context.r14 = reg(REG_R14), context.r15 = reg(REG_R15);
  context.rip = reg(REG_RIP);
  context.eflags = static_cast<std::uint32_t>(reg(REG_EFL));
  // cs, gs and fs are packed into one register slot, 16 bits each.
  const std::uint64_t segments = reg(REG_CSGSFS);
  context.cs = static_cast<std::uint16_t>(segments);
  context.gs = static_cast<std::uint16_t>(segments >> 16);
  context.fs = static_cast<std::uint16_t>(segments >> 32);
  std::memcpy(context.flt_save, crash.float_state, sizeof context.flt_save);
  // MXCSR sits at byte 24 of an FXSAVE area, and the context record carries it a second time in a
  // field of its own.
  std::memcpy(&context.mx_csr, crash.float_state + 24, sizeof context.mx_csr);
  return context;
}

// Where each part of the dump goes, worked out before anything is written.
struct Layout {
  // Offsets from the start of the file, in the order the parts are written.
  std::uint32_t system_info, version_text, exception, thread_list, context, memory_list, module_list, names, stack, end;
};

// Large, and made when the library loads: neither a crashing stack nor a first-use guard
// is needed to reach it during a crash.
ProcessMaps process_maps;

}  // namespace

// Leaves csd_version_rva at zero, because the text's place in the file is known only once
// write_minidump has made its layout.
SystemDescription describe_system() {
  SystemDescription system{};
  SystemInfo& info = system.info;
  info.processor_architecture = kProcessorArchitectureAmd64;
  info.platform_id = kPlatformIdLinux;
  info.product_type = 1;
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  // Clamped to what one byte can hold: 256 processors would otherwise wrap to 0, and the -1 of a
  // failed sysconf becomes 1.
  info.number_of_processors = static_cast<std::uint8_t>(processors > 255 ? 255 : processors < 1 ? 1 : processors);
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) != 0) {
    // CPUID leaf 0 spells the vendor name across EBX, EDX and ECX, in that order.
    info.vendor_id[0] = ebx, info.vendor_id[1] = edx, info.vendor_id[2] = ecx;
  }
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
    const unsigned int family = (eax >> 8) & 0xF;
    const unsigned int model = (eax >> 4) & 0xF;
    // The extended family counts only when the base family is 0xF. With eax 0x00800F11 the level
    // is 15 + 8 = 23.
    info.processor_level = static_cast<std::uint16_t>(family == 0xF ? family + ((eax >> 20) & 0xFF) : family);
    // The extended model supplies the upper four bits. With eax 0x000906EA the family is 6, the
    // full model 0x9E and the stepping 0xA, so the revision is 0x9E0A.
    const unsigned int full_model = family >= 6 ? model | (((eax >> 16) & 0xF) << 4) : model;
    info.processor_revision = static_cast<std::uint16_t>((full_model << 8) | (eax & 0xF));
    info.version_information = eax;
    info.feature_information = edx;
  }
  utsname names{};
  if (uname(&names) == 0) {
    unsigned int numbers[3] = {};
    const char* p = names.release;
    // Reads up to three dotted numbers: "5.15.0-91-generic" gives 5, 15 and 0. Parsing sticks at
    // any other character, so "6.1-rc3" leaves the third number at 0.
    for (unsigned int& number : numbers) {
      while (*p >= '0' && *p <= '9') {
        number = number * 10 + static_cast<unsigned int>(*p++ - '0');
      }
      if (*p == '.') {
        ++p;
      }
    }
    info.major_version = numbers[0], info.minor_version = numbers[1], info.build_number = numbers[2];
    char text[256] = {};
    const std::size_t sysname_length = strnlen(names.sysname, sizeof names.sysname);
    // Leaves room for the space between the two names and one spare byte.
    const std::size_t release_length = strnlen(names.release, sizeof text - sysname_length - 2);
    std::memcpy(text, names.sysname, sysname_length);
    text[sysname_length] = ' ';
    std::memcpy(text + sysname_length + 1, names.release, release_length);
    const std::size_t length = sysname_length + 1 + release_length;
    for (std::size_t i = 0; i < length; ++i) {
      // Going through unsigned char keeps a byte above 0x7F from being sign-extended into 0xFFxx.
      system.version_text[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    }
    system.version_text_length = static_cast<std::uint32_t>(length);
  }
  return system;
}

bool write_minidump(const char* path, const CrashContext& crash, const SystemDescription& system) {
  const ContextAmd64 context = context_of(crash);
  ProcessMaps& maps = process_maps;
  // If the maps cannot be opened, the module list and the stack range are empty, and the dump
  // still carries the exception and the registers.
  maps.load(context.rsp);

  std::uint64_t stack_start = 0, stack_size = 0;
  if (maps.stack_mapping_end() > maps.stack_mapping_start()) {
    const std::uint64_t below_pointer = context.rsp - kRedZone;
    // After a stack overflow the pointer lies below the mapping, so the copy starts at the
    // mapping's first byte instead.
    stack_start = below_pointer < maps.stack_mapping_start() ? maps.stack_mapping_start() : below_pointer;
    const std::uint64_t stack_end = maps.stack_mapping_end();
    // The cap counts from stack_start, red zone included. For a mapping 0x10000-0x40000 and a
    // pointer of 0x3F000, the copy starts at 0x3EF80 and is 0x1080 bytes long; with a pointer of
    // 0x20000 it is cut to 0x10000.
    stack_size = stack_end - stack_start < kStackBytes ? stack_end - stack_start : kStackBytes;
  }
  std::uint32_t module_count = 0;
  std::uint32_t names_size = 0;
  // The two loops that write the modules and their names must use this same filter and rounding,
  // or the offsets stop matching. A name of 12 units takes 4 + 24 + 2 = 30 bytes, rounded to 32.
  for (int i = 0; i < maps.module_count(); ++i) {
    const MappedModule& module = maps.module(i);
    if (module.is_executable) {
      ++module_count;
      names_size += align8(string_size(utf16_length(module.name, module.name_length)));
    }
  }

  Layout layout{};
  layout.system_info = align8(sizeof(Header) + kStreamCount * sizeof(Directory));
  // Not aligned: the text is written straight after SystemInfo without padding, so the exact sum
  // is needed.
  layout.version_text = layout.system_info + sizeof(SystemInfo);
  layout.exception = align8(layout.version_text + string_size(system.version_text_length));
  layout.thread_list = align8(layout.exception + sizeof(ExceptionStream));
  // The 4 bytes are the entry count that precedes a list, here and in the memory and module lists.
  layout.context = align8(layout.thread_list + 4 + sizeof(Thread));
  layout.memory_list = align8(layout.context + sizeof(ContextAmd64));
  layout.module_list = align8(layout.memory_list + 4 + sizeof(MemoryDescriptor));
  layout.names = align8(layout.module_list + 4 + module_count * sizeof(Module));
  // Already a multiple of 8, since names_size is a sum of rounded sizes.
  layout.stack = layout.names + names_size;
  layout.end = layout.stack + static_cast<std::uint32_t>(stack_size);

  // Mode 0600 gives a newly created dump, which holds process memory, to its owner alone.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  DumpFile file(fd);

  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const Header header{
      kMinidumpSignature, kMinidumpVersion, kStreamCount, sizeof(Header), 0, static_cast<std::uint32_t>(now.tv_sec), 0};
  file.write(&header, sizeof header);
  const Directory directory[kStreamCount] = {
      {kSystemInfoStream, {sizeof(SystemInfo), layout.system_info}},
      {kExceptionStream, {sizeof(ExceptionStream), layout.exception}},
      {kThreadListStream, {4 + sizeof(Thread), layout.thread_list}},
      {kMemoryListStream, {4 + sizeof(MemoryDescriptor), layout.memory_list}},
      {kModuleListStream, {static_cast<std::uint32_t>(4 + module_count * sizeof(Module)), layout.module_list}},
  };
  file.write(directory, sizeof directory);

  file.pad_to(layout.system_info);
  // A copy, since the caller's description is const and the offset must be filled in.
  SystemInfo info = system.info;
  info.csd_version_rva = layout.version_text;
  file.write(&info, sizeof info);
  // Written by hand rather than by write_string, because this text is already UTF-16. The three
  // writes add up to string_size of its length.
  const std::uint32_t version_bytes = 2 * system.version_text_length;
  const char16_t terminator = 0;
  file.write(&version_bytes, sizeof version_bytes);
  file.write(system.version_text, version_bytes);
  file.write(&terminator, sizeof terminator);

  file.pad_to(layout.exception);
  ExceptionStream exception{};
  exception.thread_id = static_cast<std::uint32_t>(crash.thread_id);
  exception.exception_record.exception_code = static_cast<std::uint32_t>(crash.signal_number);
  exception.exception_record.exception_flags = static_cast<std::uint32_t>(crash.signal_code);
  exception.exception_record.exception_address = crash.fault_address;
  // The exception and the thread point at the same context, so the registers are stored once.
  exception.thread_context = {sizeof(ContextAmd64), layout.context};
  file.write(&exception, sizeof exception);

  file.pad_to(layout.thread_list);
  const std::uint32_t one = 1;
  // Used by both the thread and the memory list, which therefore refer to one copy of the bytes.
  const MemoryDescriptor stack{stack_start, {static_cast<std::uint32_t>(stack_size), layout.stack}};
  Thread thread{};
  thread.thread_id = static_cast<std::uint32_t>(crash.thread_id);
  thread.stack = stack;
  thread.thread_context = {sizeof(ContextAmd64), layout.context};
  file.write(&one, sizeof one);
  file.write(&thread, sizeof thread);

  file.pad_to(layout.context);
  file.write(&context, sizeof context);

  file.pad_to(layout.memory_list);
  file.write(&one, sizeof one);
  file.write(&stack, sizeof stack);

  file.pad_to(layout.module_list);
  file.write(&module_count, sizeof module_count);
  // Predicts where each name will land before any is written; the second loop repeats the same
  // steps.
  std::uint32_t name_rva = layout.names;
  for (int i = 0; i < maps.module_count(); ++i) {
    const MappedModule& mapped = maps.module(i);
    if (!mapped.is_executable) {
      continue;
    }
    Module module{};
    module.base_of_image = mapped.start;
    module.size_of_image = static_cast<std::uint32_t>(mapped.end - mapped.start);
    module.module_name_rva = name_rva;
    file.write(&module, sizeof module);
    name_rva += align8(string_size(utf16_length(mapped.name, mapped.name_length)));
  }
  file.pad_to(layout.names);
  name_rva = layout.names;
  for (int i = 0; i < maps.module_count(); ++i) {
    const MappedModule& mapped = maps.module(i);
    if (mapped.is_executable) {
      file.pad_to(name_rva);
      write_string(file, mapped.name, mapped.name_length);
      name_rva += align8(string_size(utf16_length(mapped.name, mapped.name_length)));
    }
  }
  file.pad_to(layout.stack);
  // With no stack found the size is 0, and nothing is written.
  file.write_memory(stack_start, stack_size);

  const bool is_written = file.is_ok();
  // close comes first in the condition so that it runs even after a failed write, and an error it
  // reports makes the result false.
  return ::close(fd) == 0 && is_written;
}

}  // namespace mortem
