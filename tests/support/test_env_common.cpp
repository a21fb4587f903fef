#include <atomic>
#include <fstream>
#include <stdexcept>

#include "test_env.h"
#include "test_env_internal.h"

namespace vorn::test {

void WriteBytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::u16string AppPathsKey(int index) {
    static const char16_t* const kNames[] = {u"Brelmont.exe", u"Osgarth.exe", u"Dulvane.exe"};
    return std::u16string(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") +
           kNames[index];
}

void SetAppPath(int index, const std::u16string& value) {
    SetAppPath(index, &value);
}

void CreateAppPathsKey(int index) {
    SetAppPath(index, nullptr);
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

fs::path NewScratchDir() {
    static std::atomic<int> counter{0};
    const fs::path base = ScratchBase();
    for (;;) {
        fs::path dir = base / ("t" + std::to_string(ProcessId()) + "-" + std::to_string(counter++));
        if (fs::create_directories(dir)) {
            return dir;
        }
    }
}

}  // namespace vorn::test
