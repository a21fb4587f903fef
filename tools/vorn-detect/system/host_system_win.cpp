#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>

#include "system/host_system.h"
#include "system/system_error.h"

namespace vorn::scan {

// The file system's number for the file (NTFS's file index, the inode under
// Wine); 0 when it cannot be had.
uint64_t FileIndexOf(void* handle) {
    struct InternalInformation {
        LARGE_INTEGER index;
    };
    struct StatusBlock {
        void* status;
        ULONG_PTR information;
    };
    using QueryFn = LONG(NTAPI*)(HANDLE, StatusBlock*, void*, ULONG, int);
    static const auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    constexpr int kFileInternalInformation = 6;
    InternalInformation internal = {};
    StatusBlock block = {};
    if (query == nullptr ||
        query(handle, &block, &internal, sizeof internal, kFileInternalInformation) < 0) {
        return 0;
    }
    return static_cast<uint64_t>(internal.index.QuadPart);
}

const char* DefaultModuleName() {
    return "VornDetectFaker.dll";
}

fs::path ProgramDir() {
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
    if (n == 0 || n >= buffer.size()) {
        return fs::path(L".");
    }
    buffer.resize(n);
    return fs::path(buffer).parent_path();
}

void* OpenLibrary(const fs::path& path, std::string& error) {
    HMODULE library = LoadLibraryW(path.wstring().c_str());
    if (library == nullptr) {
        error = SystemMessage(GetLastError());
    }
    return library;
}

void* LibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

void PrepareOutput() {
    // UTF-8 bytes, "\n" as "\n": the same output as on the native target.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

void KeepMemoryFlat() {}

void PrepareWorker() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // The scanner answers a Ctrl-C (Wine passes one to every process of the
    // terminal's group) and then ends its workers.
    SetConsoleCtrlHandler(nullptr, TRUE);
}

void SetBinaryInput() {
    _setmode(_fileno(stdin), _O_BINARY);
}

bool StderrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

std::FILE* OpenForReading(const fs::path& path) {
    return _wfopen(path.c_str(), L"rb");
}

std::string LastOpenError() {
    return std::strerror(errno);
}

}  // namespace vorn::scan
