#include <windows.h>

#include <cstdio>
#include <string>

#include "vobrin_platform.h"

namespace vobrin {

namespace {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    }
    return out;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n,
                            nullptr, nullptr);
    }
    return out;
}

}  // namespace

std::string ModuleDir() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&ModuleDir), &self)) {
        return {};
    }
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(self, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size()) {
        return {};
    }
    path.resize(n);
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::string(".\\") : Utf8(path.substr(0, slash + 1));
}

bool IsAbsolutePath(const std::string& utf8Path) {
    // "C:\..." or "C:/...", or a share or root "\..." ("/...").
    if (utf8Path.size() >= 3 && utf8Path[1] == ':' && (utf8Path[2] == '\\' || utf8Path[2] == '/')) {
        return true;
    }
    return !utf8Path.empty() && (utf8Path[0] == '\\' || utf8Path[0] == '/');
}

uint32_t CurrentThreadId() {
    return GetCurrentThreadId();
}

std::string LocalTimestamp() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear, now.wMonth,
                  now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    return text;
}

std::FILE* OpenForAppend(const std::string& utf8Path) {
    return _wfopen(Wide(utf8Path).c_str(), L"ab");
}

bool ReadWholeFile(const std::string& utf8Path, std::string& out) {
    std::FILE* file = _wfopen(Wide(utf8Path).c_str(), L"rb");
    if (file == nullptr) {
        return false;
    }
    out.clear();
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        out.append(buffer, n);
    }
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

}  // namespace vobrin
