// A process that installs the crash handler and then crashes the way its first argument
// names: crash_child <how> <dump path> <marker file> [<second dump path>].
// The host callbacks append "first:<path>" or "second:<path>" lines to the marker file.
#include <mortem/mortem.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

// Outside the anonymous namespace, so that the optimiser cannot know every page type and
// drop the call. The constructor calls the pure function through Page's own vtable.
struct Page;
void start_processing(Page* page);

struct Page {
  Page() { start_processing(this); }
  virtual ~Page() = default;
  virtual void process() = 0;
};

[[gnu::noinline]] void start_processing(Page* page) {
  asm volatile("" : "+r"(page));  // hide the dynamic type from the optimiser
  page->process();
}

struct ScannedPage : Page {
  void process() override { processed = true; }
  bool processed = false;
};

namespace {

const char* marker_path = nullptr;

void append_marker(const char* who, const char16_t* path) {
  std::string line = who;
  for (const char16_t* p = path; *p != 0; ++p) {
    line += static_cast<char>(*p);  // the test's paths are ASCII
  }
  line += '\n';
  const int fd = open(marker_path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    (void)!write(fd, line.data(), line.size());
    close(fd);
  }
}

void first_callback(const char16_t* path) { append_marker("first:", path); }
void second_callback(const char16_t* path) { append_marker("second:", path); }

std::u16string widen(const char* text) { return std::u16string(text, text + std::strlen(text)); }

// The faults are made in assembly so that no sanitizer check steps in before them.
void write_to_bad_address() { asm volatile("movl $1, (%0)" : : "r"(16UL) : "memory"); }

void read_past_end_of_file() {
  const int fd = memfd_create("empty", 0);
  void* view = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  asm volatile("movl (%0), %%eax" : : "r"(view) : "eax", "memory");
}

void divide_by_zero() {
  asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" : : : "eax", "ecx", "edx");
}

void illegal_instruction() { asm volatile("ud2"); }

void breakpoint() { asm volatile("int3"); }

[[gnu::noinline]] void throw_error() { throw std::runtime_error("unhandled"); }
void call_without_exceptions(void (*function)()) noexcept { function(); }

[[gnu::noinline]] int recurse(int depth, int limit) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return depth < limit ? recurse(depth + 1, limit) + frame[0] : frame[0];
}

int crash(const std::string& how) {
  if (how == "segv" || how == "unwritable") {
    write_to_bad_address();
  } else if (how == "bus") {
    read_past_end_of_file();
  } else if (how == "fpe") {
    divide_by_zero();
  } else if (how == "ill") {
    illegal_instruction();
  } else if (how == "abort") {
    std::abort();
  } else if (how == "terminate") {
    call_without_exceptions(throw_error);
  } else if (how == "pure_virtual") {
    ScannedPage page;
  } else if (how == "segv_on_thread") {
    std::thread([] { write_to_bad_address(); }).join();
  } else if (how == "stack_overflow") {
    return recurse(0, INT32_MAX);
  } else if (how == "trap") {
    breakpoint();
  }
  return 4;  // not crashed
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    return 2;
  }
  const std::string how = argv[1];
  const std::u16string dump_path = widen(argv[2]);
  const std::u16string second_path = widen(argc > 4 ? argv[4] : "");
  marker_path = argv[3];

  if (how == "second_create") {
    DUMP_HANDLE first = Dump_Create(dump_path.c_str(), first_callback);
    DUMP_HANDLE second = Dump_Create(second_path.c_str(), second_callback);
    return first == nullptr || second != first ? 3 : crash("segv");
  }
  if (how == "after_delete") {
    DUMP_HANDLE earlier = Dump_Create(second_path.c_str(), second_callback);
    Dump_Delete(earlier);
    return Dump_Create(dump_path.c_str(), first_callback) == nullptr ? 3 : crash("segv");
  }
  if (how == "foreign_delete") {
    DUMP_HANDLE handle = Dump_Create(dump_path.c_str(), first_callback);
    static int not_a_handle;
    Dump_Delete(reinterpret_cast<DUMP_HANDLE>(&not_a_handle));
    Dump_Delete(nullptr);
    return handle == nullptr ? 3 : crash("segv");
  }
  return Dump_Create(dump_path.c_str(), first_callback) == nullptr ? 3 : crash(how);
}
