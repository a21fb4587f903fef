// An install of the product laid out in a scratch folder and registered under
// the first App Paths key, with the recording logging DLL in its engine
// directory.
#pragma once

#include <string>

#include "icon_stub.h"
#include "log_recorder.h"
#include "test_env.h"

namespace vorn::test {

enum class LoggerKind {
    kNone,            // no logging DLL
    kRecorder,        // the recording logging DLL
    kNoReleaseExport  // the recorder built without "ReleaseObject"
};

enum class IconKind {
    kNone,        // no icon module
    kScriptable,  // the scriptable icon module
    kNoFactory    // the scriptable icon module built without "CreateObject"
};

class InstallTree {
  public:
    // Lays out <scratch>/suite with Kelda\ and Kelda\pim\, clears the App
    // Paths keys and registers the suite under the first one.
    explicit InstallTree(LoggerKind logger = LoggerKind::kRecorder);
    ~InstallTree();
    InstallTree(const InstallTree&) = delete;
    InstallTree& operator=(const InstallTree&) = delete;

    const fs::path& Root() const { return m_root; }
    fs::path EngineDir() const { return m_root / "Kelda"; }
    fs::path PimDir() const { return EngineDir() / "pim"; }
    fs::path Scratch() const { return m_scratch; }

    // The install directory as registered (as the module is given it).
    std::u16string RegisteredPath() const { return ProductPath(m_root); }
    // The engine directory as the module computes it: the registered path
    // with its ASCII letters lower-cased, then "\Kelda\".
    std::u16string ModuleEngineDir() const;

    // Copies a companion the build made (by file name) to `target`.
    static void CopyCompanion(const std::string& builtName, const fs::path& target);

    // A file in the scratch folder with the given bytes; returns its path as
    // the module is given it.
    std::u16string WriteFile(const std::string& name, std::string_view bytes) const;

    // The recorder of this install's logging DLL (loaded on first use).
    LogRecorder& Recorder();

    // Puts an icon module into pim\VornDetectIcon.dll.
    void InstallIconModule(IconKind kind);
    // The scriptable icon module of this install (loaded on first use).
    IconStub& Icon();

  private:
    fs::path m_scratch;
    fs::path m_root;
    LoggerKind m_logger;
    std::unique_ptr<LogRecorder> m_recorder;
    std::unique_ptr<IconStub> m_icon;
};

}  // namespace vorn::test
