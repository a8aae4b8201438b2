// The records of the minidump file format that our writer produces, laid out as readers
// of that format expect them (little-endian, packed to 4 bytes where the format is).
#pragma once

#include <cstddef>
#include <cstdint>

namespace mortem {

// Stored little-endian, the bytes read 4D 44 4D 50 in the file, which spells the text.
inline constexpr std::uint32_t kMinidumpSignature = 0x504D444D;  // "MDMP"
inline constexpr std::uint32_t kMinidumpVersion = 0x0000A793;

// The underlying type has the same width as Directory::stream_type, which holds these values.
enum StreamType : std::uint32_t {
  kThreadListStream = 3,
  kModuleListStream = 4,
  kMemoryListStream = 5,
  kExceptionStream = 6,
  kSystemInfoStream = 7,
};

inline constexpr std::uint16_t kProcessorArchitectureAmd64 = 9;
inline constexpr std::uint32_t kPlatformIdLinux = 0x8201;
// Context of an x86-64 thread with control, integer, segment and floating-point registers.
inline constexpr std::uint32_t kContextAmd64Full = 0x0010000F;

#pragma pack(push, 4)

// Points to data inside the dump: rva is an offset from the start of the file, not an address in
// the process.
struct LocationDescriptor {
  std::uint32_t data_size;
  std::uint32_t rva;
};
static_assert(sizeof(LocationDescriptor) == 8);

// Ties the two address spaces together: the range starts at a process address, while memory says
// where its bytes lie in the file.
struct MemoryDescriptor {
  std::uint64_t start_of_memory_range;
  LocationDescriptor memory;
};
static_assert(sizeof(MemoryDescriptor) == 16);

// Readers start here: stream_directory_rva leads to number_of_streams consecutive Directory
// records. Six 4-byte fields put flags at 24 and the end at 32.
struct Header {
  std::uint32_t signature;
  std::uint32_t version;
  std::uint32_t number_of_streams;
  std::uint32_t stream_directory_rva;
  std::uint32_t checksum;
  std::uint32_t time_date_stamp;
  std::uint64_t flags;
};
static_assert(sizeof(Header) == 32);
static_assert(offsetof(Header, flags) == 24);

// Names the kind of one stream and where its data lies; 4 + 8 bytes make 12.
struct Directory {
  std::uint32_t stream_type;
  LocationDescriptor location;
};
static_assert(sizeof(Directory) == 12);

struct SystemInfo {
  std::uint16_t processor_architecture;
  std::uint16_t processor_level;
  std::uint16_t processor_revision;
  // One byte wide, so a count above 255 does not fit.
  std::uint8_t number_of_processors;
  std::uint8_t product_type;
  std::uint32_t major_version;
  std::uint32_t minor_version;
  std::uint32_t build_number;
  std::uint32_t platform_id;
  std::uint32_t csd_version_rva;
  std::uint16_t suite_mask;
  std::uint16_t reserved2;
  std::uint32_t vendor_id[3];
  std::uint32_t version_information;
  std::uint32_t feature_information;
  std::uint32_t amd_extended_cpu_features;
};
static_assert(sizeof(SystemInfo) == 56);
static_assert(offsetof(SystemInfo, platform_id) == 20);
static_assert(offsetof(SystemInfo, vendor_id) == 32);

// Field order is part of the format. The general registers follow the processor's own numbering
// (rax, rcx, rdx, rbx, rsp), so rsp is the fifth: 0x78 + 4 * 8 = 0x98. The asserts below catch a
// field that is moved, added or resized.
struct ContextAmd64 {
  std::uint64_t home[6];
  std::uint32_t context_flags;
  std::uint32_t mx_csr;
  std::uint16_t cs, ds, es, fs, gs, ss;
  std::uint32_t eflags;
  std::uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
  std::uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
  std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
  std::uint64_t rip;
  std::uint8_t flt_save[512];  // the FXSAVE area
  std::uint8_t vector_register[26 * 16];
  std::uint64_t vector_control;
  std::uint64_t debug_control;
  std::uint64_t last_branch_to_rip;
  std::uint64_t last_branch_from_rip;
  std::uint64_t last_exception_to_rip;
  std::uint64_t last_exception_from_rip;
};
static_assert(sizeof(ContextAmd64) == 1232);
static_assert(offsetof(ContextAmd64, context_flags) == 0x30);
static_assert(offsetof(ContextAmd64, eflags) == 0x44);
static_assert(offsetof(ContextAmd64, rax) == 0x78);
static_assert(offsetof(ContextAmd64, rsp) == 0x98);
static_assert(offsetof(ContextAmd64, rip) == 0xF8);
static_assert(offsetof(ContextAmd64, flt_save) == 0x100);
static_assert(offsetof(ContextAmd64, vector_control) == 0x4A0);

// One entry of the thread list. Both stack and thread_context refer to data stored elsewhere in
// the file, so the entry keeps its fixed 48 bytes however large the stack is.
struct Thread {
  std::uint32_t thread_id;
  std::uint32_t suspend_count;
  std::uint32_t priority_class;
  std::uint32_t priority;
  std::uint64_t teb;
  MemoryDescriptor stack;
  LocationDescriptor thread_context;
};
static_assert(sizeof(Thread) == 48);
static_assert(offsetof(Thread, stack) == 24);

// The array always takes its full 15 slots, and number_parameters says how many are in use: 32
// bytes of fields plus 120 make 152.
struct ExceptionRecord {
  std::uint32_t exception_code;
  std::uint32_t exception_flags;
  std::uint64_t exception_record;
  std::uint64_t exception_address;
  std::uint32_t number_parameters;
  std::uint32_t unused_alignment;
  std::uint64_t exception_information[15];
};
static_assert(sizeof(ExceptionRecord) == 152);

// The thread_id links the exception to an entry of the thread list. The alignment field is spelled
// out so that the record starts at 8 and thread_context at 8 + 152 = 160.
struct ExceptionStream {
  std::uint32_t thread_id;
  std::uint32_t alignment;
  ExceptionRecord exception_record;
  LocationDescriptor thread_context;
};
static_assert(sizeof(ExceptionStream) == 168);
static_assert(offsetof(ExceptionStream, thread_context) == 160);

// Here the 4-byte packing matters: reserved0 sits at 92, which is not a multiple of 8. With
// natural alignment it would move to 96 and the record would grow from 108 to 112 bytes, putting
// each following list entry in the wrong place.
struct Module {
  std::uint64_t base_of_image;
  std::uint32_t size_of_image;
  std::uint32_t checksum;
  std::uint32_t time_date_stamp;
  std::uint32_t module_name_rva;
  std::uint32_t version_info[13];
  LocationDescriptor cv_record;
  LocationDescriptor misc_record;
  std::uint64_t reserved0;
  std::uint64_t reserved1;
};
static_assert(sizeof(Module) == 108);
static_assert(offsetof(Module, version_info) == 24);
static_assert(offsetof(Module, cv_record) == 76);

#pragma pack(pop)

}  // namespace mortem
