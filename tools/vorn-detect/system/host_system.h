// What the scanner needs of the system besides the standard library and the
// twins of names.h, folder.h, held_file.h and worker_process.h: loading the
// module, its own folder, the terminal and its standard streams. One
// implementation per target (host_system_win.cpp, host_system_posix.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace vorn::scan {

namespace fs = std::filesystem;

// The module's file name beside the scanner.
const char* DefaultModuleName();

// The folder of the running program.
fs::path ProgramDir();

// Loads a library by path; null on failure, with the system's reason in
// `error`. Never unloaded.
void* OpenLibrary(const fs::path& path, std::string& error);
// An export by name; null when there is none.
void* LibrarySymbol(void* library, const char* name);
// Gives back one reference to a library, taken by OpenLibrary or by the
// platform layer's LoadModule (each load takes one, as LoadLibraryW and
// dlopen count them); the last one unloads it.
void CloseLibrary(void* library);

// Sets stdout and stderr up for bytes written as they are (no line-end
// translation, UTF-8 on a console), and natively lets a write to a closed
// pipe fail instead of ending the process.
void PrepareOutput();
// The scanner's process keeps two heaps for all its threads, with large
// blocks given back to the system: its memory then stays the same over any
// number of files (a heap for each thread would grow with its share of them).
void KeepMemoryFlat();
// A worker process dies quietly when a component crashes (no debugger, no
// error box): the scanner reports the file and goes on. It dies with its
// scanner (natively PR_SET_PDEATHSIG; on Windows the scanner's job object),
// and a console's Ctrl-C is the scanner's to answer, not the worker's.
void PrepareWorker();
// Standard input as bytes, for a list read from it.
void SetBinaryInput();
// True when stderr is a terminal (progress is shown only then).
bool StderrIsTerminal();

#if defined(_WIN32)
// The file system's number for the file a handle is open on (NTFS's file
// index, the inode under Wine): a request of about 2 us under Wine, where the
// volume's serial number (GetFileInformationByHandle, FileIdInfo) costs some
// 200. 0 when it cannot be had.
uint64_t FileIndexOf(void* handle);
#endif

// Opens a file for reading bytes; null on failure (LastOpenError says why).
std::FILE* OpenForReading(const fs::path& path);
std::string LastOpenError();

}  // namespace vorn::scan
