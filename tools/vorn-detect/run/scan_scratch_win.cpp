#include <windows.h>

#include <string>

#include "examine/member_folder.h"
#include "run/scratch_workers.h"
#include "system/names.h"

namespace vorn::scan {

namespace {

// The folder to make the scan's folder in, without a trailing separator.
NativePath TemporaryBase() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD got = GetTempPathW(MAX_PATH + 1, buffer);
    NativePath base = got > 0 && got <= MAX_PATH ? NativePath(buffer, got) : NativePath();
    if (base.empty() || base.find(L'.') != NativePath::npos) {
        const DWORD data = GetEnvironmentVariableW(L"ProgramData", buffer, MAX_PATH + 1);
        base = data > 0 && data <= MAX_PATH ? NativePath(buffer, data) : L"C:\\ProgramData";
    }
    while (base.size() > 3 && (base.back() == L'\\' || base.back() == L'/')) {
        base.pop_back();
    }
    return base;
}

}  // namespace

bool ScanScratch::Create(std::string& error) {
    const NativePath base = TemporaryBase();
    // A name of its own, as mkdtemp would pick: the process and a counter,
    // tried until one is free.
    const unsigned long process = GetCurrentProcessId();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const std::string leaf = "vorn-detect-" + std::to_string(process) + "-" +
                                 std::to_string(GetTickCount() + attempt);
        NativePath name;
        PathFromDisplay(leaf, name);
        const NativePath path = ChildPath(base, name);
        if (MakePrivateFolder(path, false, error)) {
            m_path = path;
            return true;
        }
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            break;  // not taken: it cannot be made at all
        }
    }
    error = "cannot make a folder for the members of containers: " + error;
    return false;
}

}  // namespace vorn::scan
