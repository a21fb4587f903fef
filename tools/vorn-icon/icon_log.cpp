#include "icon_log.h"

#include <filesystem>
#include <optional>

#include "logging/log_writer.h"
#include "module_dir.h"
#include "platform/platform.h"

namespace vorn::icon {

namespace {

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
