// A process that installs the main program's crash hook and then crashes:
// orvex_crash_child <info folder/> <report program>.
#include "crash_hook.h"

#include <win/text.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  InstallCrashDump(win::utf8_to_utf16(argv[1]), argv[2]);
  // Made in assembly so that no sanitizer check steps in before the fault.
  asm volatile("movl $1, (%0)" : : "r"(16UL) : "memory");
  return 0;
}
