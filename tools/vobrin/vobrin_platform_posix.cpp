#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "vobrin_platform.h"

namespace vobrin {

std::string ModuleDir() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ModuleDir), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool IsAbsolutePath(const std::string& utf8Path) {
    return !utf8Path.empty() && utf8Path[0] == '/';
}

uint32_t CurrentThreadId() {
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

std::string LocalTimestamp() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_nsec / 1000000));
    return text;
}

std::FILE* OpenForAppend(const std::string& utf8Path) {
    return std::fopen(utf8Path.c_str(), "ab");
}

bool ReadWholeFile(const std::string& utf8Path, std::string& out) {
    std::ifstream in(utf8Path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

}  // namespace vobrin
