#include "install_tree.h"

#include <stdexcept>
#include <vector>

namespace vorn::test {

InstallTree::InstallTree(LoggerKind logger) : m_scratch(NewScratchDir()), m_logger(logger) {
    m_root = m_scratch / "suite";
    fs::create_directories(PimDir());
    ResetRegistry(m_scratch);
    SetAppPath(0, RegisteredPath());
    switch (logger) {
        case LoggerKind::kNone:
            break;
        case LoggerKind::kRecorder:
            CopyCompanion("test_vobrin.dll", EngineDir() / "Vobrin.dll");
            break;
        case LoggerKind::kNoReleaseExport:
            CopyCompanion("test_vobrin_norelease.dll", EngineDir() / "Vobrin.dll");
            break;
    }
}

namespace {

// Removes what it can below `root`, and `root`, in one pass: the entries are
// listed once and removed deepest first, whatever fails. (fs::remove_all of
// mingw's runtime loops for good under Wine on a file whose removal is pending
// because a view of it is still mapped.)
void RemoveWhatCanBeRemoved(const fs::path& root) {
    std::error_code ignored;
    std::vector<fs::path> entries;
    for (fs::recursive_directory_iterator it(root, ignored), end; !ignored && it != end;
         it.increment(ignored)) {
        entries.push_back(it->path());
    }
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        fs::remove(*entry, ignored);
    }
    fs::remove(root, ignored);
}

}  // namespace

InstallTree::~InstallTree() {
    // Modules the process loaded from the tree stay loaded; what cannot be
    // removed now is left in the scratch folder.
    RemoveWhatCanBeRemoved(m_scratch);
}

std::u16string InstallTree::ModuleEngineDir() const {
    std::u16string dir = RegisteredPath();
    for (char16_t& ch : dir) {
        if (ch >= u'A' && ch <= u'Z') {
            ch = static_cast<char16_t>(ch - u'A' + u'a');
        }
    }
    return dir + u"\\Kelda\\";
}

void InstallTree::CopyCompanion(const std::string& builtName, const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(ProgramDir() / builtName, target, fs::copy_options::overwrite_existing);
}

std::u16string InstallTree::WriteFile(const std::string& name, std::string_view bytes) const {
    const fs::path path = m_scratch / "files" / name;
    WriteBytes(path, bytes);
    return ProductPath(path);
}

LogRecorder& InstallTree::Recorder() {
    if (!m_recorder) {
        if (m_logger == LoggerKind::kNone) {
            throw std::logic_error("this install has no logging DLL");
        }
        m_recorder = std::make_unique<LogRecorder>(EngineDir() / "Vobrin.dll");
    }
    return *m_recorder;
}

void InstallTree::InstallIconModule(IconKind kind) {
    switch (kind) {
        case IconKind::kNone:
            break;
        case IconKind::kScriptable:
            CopyCompanion("test_icon.dll", PimDir() / "VornDetectIcon.dll");
            break;
        case IconKind::kNoFactory:
            CopyCompanion("test_icon_nofactory.dll", PimDir() / "VornDetectIcon.dll");
            break;
    }
}

IconStub& InstallTree::Icon() {
    if (!m_icon) {
        m_icon = std::make_unique<IconStub>(PimDir() / "VornDetectIcon.dll");
    }
    return *m_icon;
}

}  // namespace vorn::test
