#include <windows.h>
// (after windows.h, which it needs)
#include <tlhelp32.h>

#include <cwctype>
#include <string>

#include "examine/held_open.h"

namespace vorn::scan {

namespace {

using CreateFileWFn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                      HANDLE);

struct HeldOpen {
    const std::u16string* path = nullptr;
    HANDLE handle = INVALID_HANDLE_VALUE;
};
thread_local HeldOpen t_held;

CreateFileWFn SystemCreateFileW() {
    static const CreateFileWFn real = reinterpret_cast<CreateFileWFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateFileW")));
    return real;
}

// Read access only: what the module and the icon module ask for.
bool ReadsOnly(DWORD access) {
    return (access & ~(GENERIC_READ | FILE_GENERIC_READ)) == 0;
}

bool SamePath(LPCWSTR name, const std::u16string& held) {
    size_t at = 0;
    for (; name[at] != 0; ++at) {
        if (at == held.size() || static_cast<char16_t>(name[at]) != held[at]) {
            return false;
        }
    }
    return at == held.size();
}

// What the routed modules call for CreateFileW: the path held on this thread,
// opened for reading only, gives a duplicate of the held handle (the module
// maps the file and asks its size, which a duplicate serves); any other open
// goes to the system. Without a duplicate the open fails (the module's
// failure line then leaves the check's verdict missing), never falling back
// on the name.
HANDLE WINAPI HeldCreateFileW(LPCWSTR name, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE model) {
    const HeldOpen& held = t_held;
    if (held.path != nullptr && name != nullptr && disposition == OPEN_EXISTING &&
        ReadsOnly(access) && SamePath(name, *held.path)) {
        HANDLE copy = INVALID_HANDLE_VALUE;
        if (!DuplicateHandle(GetCurrentProcess(), held.handle, GetCurrentProcess(), &copy, 0, FALSE,
                             DUPLICATE_SAME_ACCESS)) {
            return INVALID_HANDLE_VALUE;
        }
        return copy;
    }
    return SystemCreateFileW()(name, access, share, security, disposition, flags, model);
}

// A module of the system (Wine's own DLLs included) keeps its imports: only
// the program and the product's modules are routed.
bool IsSystemModule(const wchar_t* path) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    for (UINT at = 0; at < length; ++at) {
        if (path[at] == 0 || std::towlower(path[at]) != std::towlower(folder[at])) {
            return false;
        }
    }
    return path[length] == L'\\';
}

// Points the entries of `module`'s import address table that hold the
// system's CreateFileW at HeldCreateFileW. The image is the loader's mapping
// of a module loaded in this process, not bytes of an examined file.
bool RouteModule(HMODULE module) {
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) {
        return false;
    }
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT) {
        return false;
    }
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return false;
    }
    const auto real = reinterpret_cast<ULONG_PTR>(reinterpret_cast<void*>(SystemCreateFileW()));
    const auto routed = reinterpret_cast<ULONG_PTR>(reinterpret_cast<void*>(&HeldCreateFileW));
    bool found = false;
    for (const auto* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        auto* slot =
            reinterpret_cast<IMAGE_THUNK_DATA*>(const_cast<BYTE*>(base) + entry->FirstThunk);
        for (; slot->u1.Function != 0; ++slot) {
            if (slot->u1.Function == routed) {
                found = true;
            } else if (slot->u1.Function == real) {
                DWORD was = 0;
                if (VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE,
                                   &was)) {
                    slot->u1.Function = routed;
                    VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, was, &was);
                    found = true;
                }
            }
        }
    }
    return found;
}

}  // namespace

HeldOpenScope::HeldOpenScope(const std::u16string& path, intptr_t handle) {
    t_held = {&path, reinterpret_cast<HANDLE>(handle)};
}

HeldOpenScope::~HeldOpenScope() {
    t_held = HeldOpen();
}

int RouteHeldOpens() {
    if (SystemCreateFileW() == nullptr) {
        return 0;
    }
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int routed = 0;
    MODULEENTRY32W module = {};
    module.dwSize = sizeof module;
    for (BOOL more = Module32FirstW(snapshot, &module); more;
         more = Module32NextW(snapshot, &module)) {
        if (!IsSystemModule(module.szExePath) && RouteModule(module.hModule)) {
            ++routed;
        }
    }
    CloseHandle(snapshot);
    return routed;
}

}  // namespace vorn::scan
