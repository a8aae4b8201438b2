// LibMortem: turns a crash of this process into a minidump at a path chosen in advance,
// then calls the host back with that path; the process ends afterwards.
#pragma once

#define MORTEM_API extern "C" __attribute__((visibility("default")))

struct DumpHandler;
typedef DumpHandler* DUMP_HANDLE;

// Runs on the crash handler's own thread after the dump was written (or could not be).
typedef void (*DUMP_CALLBACK)(const char16_t* dumpFilePath);

// Installs the one crash handler of the process. NULL for a NULL argument; while a
// handler is installed it is returned unchanged and the arguments are ignored.
MORTEM_API DUMP_HANDLE Dump_Create(const char16_t* dumpFilePath, DUMP_CALLBACK callback);

// Uninstalls the handler when `handle` is the installed one; anything else is ignored.
MORTEM_API void Dump_Delete(DUMP_HANDLE handle);
