#include "icon_log.h"

#include <filesystem>
#include <optional>

#include "icon_detector_interface.h"
#include "module_dir.h"
#include "platform/platform.h"

namespace vorn::icon {

namespace {

// The writer of the logging DLL, as the icon module uses it: slot 1 writes
// a line, slot 3 tells whether a level is wanted; slots 0 and 2 are not
// called.
class ILogWriter {
  public:
    virtual void Reserved0() = 0;
    virtual int32_t Write(int32_t level, const char16_t* module, const char16_t* text) = 0;
    virtual void Reserved2() = 0;
    virtual int32_t IsLevelEnabled(int32_t level) = 0;

  protected:
    ~ILogWriter() = default;
};

// "CreateObject" of the logging DLL: fills *ppWriter with a writer of
// interface `version`; non-zero for success.
typedef int32_t(VORN_ICON_CALL* PFN_LOG_CREATE_OBJECT)(ILogWriter** ppWriter, int32_t version);

ILogWriter* LoadWriter() {
    const std::optional<std::filesystem::path> folder = ModuleDirectory();
    if (!folder || !folder->is_absolute()) {
        return nullptr;
    }
    const std::u16string dll = (folder->parent_path() / "Vobrin.dll").u16string();
    // Kept for the life of the process, as the writer it hands out.
    void* module = vorn::platform::LoadModule(dll.c_str());
    const auto create =
        reinterpret_cast<PFN_LOG_CREATE_OBJECT>(vorn::platform::FindSymbol(module, "CreateObject"));
    if (create == nullptr) {
        return nullptr;
    }
    for (int32_t version : {2, 1}) {
        ILogWriter* writer = nullptr;
        if (create(&writer, version) != 0 && writer != nullptr) {
            return writer;
        }
    }
    return nullptr;
}

}  // namespace

void WriteLogLine(int32_t level, const std::u16string& text) {
    try {
        // Loaded once, by the first line of the process.
        static ILogWriter* const writer = LoadWriter();
        if (writer != nullptr && writer->IsLevelEnabled(level) != 0) {
            writer->Write(level, kLogModule, text.c_str());
        }
    } catch (...) {
        // Running out of memory for the path drops the line.
    }
}

}  // namespace vorn::icon
