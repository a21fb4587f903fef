#include "log_tap.h"

#include "install/install_dirs.h"
#include "platform/platform.h"
#include "text.h"
#include "vobrin_tap.h"

namespace vorn::scan {

namespace {

// Each worker examines one file at a time, and the writer is called on the
// thread whose Detect writes the line: the thread tells the file.
thread_local std::vector<LogLine>* t_lines = nullptr;

void VOBRIN_CALL OnLine(void* /*context*/, const VobrinTapLine* line) {
    if (t_lines == nullptr || line == nullptr) {
        return;
    }
    try {
        t_lines->push_back({line->level, line->threadId, line->text != nullptr ? line->text : ""});
    } catch (...) {
        // Out of memory: this line is missing from the explanation.
    }
}

}  // namespace

bool InstallLogTap(std::string& error) {
    // The very path the module builds, so that loading it gives the instance
    // the module will use.
    const std::u16string path = GetEngineDir() + u"\\" + u"Vobrin.dll";
    const std::string shown = Utf16ToUtf8(path);
    if (!IsFullyQualifiedPath(path) || !platform::PathExists(path.c_str())) {
        error = "no logging DLL at " + shown + " (is an install registered?)";
        return false;
    }
    void* library = platform::LoadModule(path.c_str());
    if (library == nullptr) {
        error = "cannot load the logging DLL " + shown;
        return false;
    }
    auto setTap =
        reinterpret_cast<PFN_VOBRIN_SET_TAP>(platform::FindSymbol(library, "VobrinSetTap"));
    if (setTap == nullptr) {
        error = "the logging DLL " + shown + " has no tap (VobrinSetTap)";
        return false;
    }
    return setTap(&OnLine, nullptr) != 0;
}

void CollectLinesOfThisThread(std::vector<LogLine>* lines) {
    t_lines = lines;
}

}  // namespace vorn::scan
