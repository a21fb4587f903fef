#include "fuzz_env.h"

#include "../../tests/companions/icon_control.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace vorn::fuzz {

namespace fs = std::filesystem;

namespace {

fs::path g_scratch;
std::u16string g_engineDir;
std::string g_nativeEngineDir;
void* g_logger = nullptr;
void* g_icon = nullptr;

// The module lower-cases the install directory it reads, so every folder on
// the way must have a lower-case name; /dev/shm keeps the files in memory.
fs::path ScratchBase() {
    std::error_code ignored;
    if (access("/dev/shm", W_OK) == 0 && fs::is_directory("/dev/shm", ignored)) {
        return "/dev/shm";
    }
    return "/tmp";
}

std::u16string ProductPath(const fs::path& native) {
    std::u16string out = u"Z:";
    for (char ch : native.string()) {
        out += ch == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(ch));
    }
    return out;
}

fs::path ProgramDir() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

void* LoadCompanion(const std::string& built, const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(ProgramDir() / built, target, fs::copy_options::overwrite_existing);
    // Loaded here first, from where the module loads it, so both share it.
    void* module = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    FUZZ_CHECK(module != nullptr);
    return module;
}

void RemoveScratch() {
    std::error_code ignored;
    fs::remove_all(g_scratch, ignored);
}

}  // namespace

void SetUpInstall(Companions companions) {
    g_scratch = ScratchBase() / ("vorn-fuzz-" + std::to_string(getpid()));
    RemoveScratch();
    const fs::path root = g_scratch / "suite";
    const fs::path engine = root / "Kelda";
    fs::create_directories(engine / "pim");
    std::atexit(RemoveScratch);

    // The native registry store: the first App Paths key with its "Path".
    const fs::path registry = g_scratch / "registry";
    const fs::path key = registry / "HKLM" / "SOFTWARE" / "Microsoft" / "Windows" /
                         "CurrentVersion" / "App Paths" / "Brelmont.exe";
    fs::create_directories(key);
    std::string data;
    for (char16_t ch : ProductPath(root)) {
        data += static_cast<char>(ch & 0xFF);
        data += static_cast<char>(ch >> 8);
    }
    data.append(2, '\0');
    WriteFile((key / "Path").string(), reinterpret_cast<const uint8_t*>(data.data()), data.size());
    setenv("VORN_REGISTRY_ROOT", registry.c_str(), 1);

    g_engineDir = ProductPath(engine) + u"\\";
    g_nativeEngineDir = engine.string() + "/";
    if (companions != Companions::kNone) {
        g_logger = LoadCompanion("fuzz_sink_vobrin.dll", engine / "Vobrin.dll");
    }
    if (companions == Companions::kLoggerAndIcon) {
        g_icon = LoadCompanion("test_icon.dll", engine / "pim" / "VornDetectIcon.dll");
    }
}

const std::u16string& EngineDir() {
    return g_engineDir;
}

const std::string& NativeEngineDir() {
    return g_nativeEngineDir;
}

void WriteFile(const std::string& native, const uint8_t* data, size_t size) {
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    FUZZ_CHECK(out.good());
}

ScratchFile ScratchPath(const std::string& name) {
    const fs::path native = g_scratch / "files" / name;
    fs::create_directories(native.parent_path());
    return ScratchFile{native.string(), ProductPath(native)};
}

void SetIconAnswer(uint32_t answer) {
    FUZZ_CHECK(g_icon != nullptr);
    // The tests' scriptable icon module: its factory grants, and it
    // keeps only the first paths it is asked about, so a long run stays small.
    auto configure = reinterpret_cast<void (*)(int32_t, uint32_t)>(dlsym(g_icon, "IconConfigure"));
    FUZZ_CHECK(configure != nullptr);
    configure(ICON_GRANT, answer);
}

long LoggedLines() {
    FUZZ_CHECK(g_logger != nullptr);
    auto count = reinterpret_cast<long (*)(void)>(dlsym(g_logger, "SinkLineCount"));
    FUZZ_CHECK(count != nullptr);
    return count();
}

int OpenDescriptors() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

}  // namespace vorn::fuzz
