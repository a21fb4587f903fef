#include "iconprint.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "checks/byte_view.h"
#include "icon_list.h"
#include "main_icon.h"

namespace vorn::iconprint {

namespace {

constexpr const char* kUsageText =
    "usage: vorn-iconprint FILE...\n"
    "Prints the iconlist.dat line of each FILE's icon: an .ico file's largest\n"
    "image, or an executable's main icon. Exit status: 0 all printed, 1 a file\n"
    "had no icon or could not be read, 2 usage.\n";

std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

std::string Utf8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

int Run(const std::vector<std::filesystem::path>& arguments, std::ostream& out, std::ostream& err) {
    std::vector<std::filesystem::path> files;
    bool optionsDone = false;
    for (const std::filesystem::path& argument : arguments) {
        const std::string text = Utf8(argument);
        if (!optionsDone && text == "--") {
            optionsDone = true;
        } else if (!optionsDone && (text == "-h" || text == "--help")) {
            out << kUsageText;
            return kAllPrinted;
        } else if (!optionsDone && text.size() > 1 && text[0] == '-') {
            err << "vorn-iconprint: unknown option " << text << "\n" << kUsageText;
            return kUsage;
        } else {
            files.push_back(argument);
        }
    }
    if (files.empty()) {
        err << kUsageText;
        return kUsage;
    }

    int status = kAllPrinted;
    for (const std::filesystem::path& file : files) {
        const std::optional<std::string> bytes = ReadWhole(file);
        if (!bytes) {
            err << "vorn-iconprint: " << Utf8(file) << ": cannot be read\n";
            status = kSomeWithoutIcon;
            continue;
        }
        const vorn::checks::ByteView view(reinterpret_cast<const uint8_t*>(bytes->data()),
                                          bytes->size());
        const std::optional<uint64_t> fingerprint = vorn::icon::FileIconFingerprint(view);
        if (!fingerprint) {
            err << "vorn-iconprint: " << Utf8(file)
                << ": no icon found (neither an .ico file nor an executable with an icon that "
                   "can be read)\n";
            status = kSomeWithoutIcon;
            continue;
        }
        out << vorn::icon::FormatIconListLine(*fingerprint, Utf8(file.filename()));
    }
    return status;
}

}  // namespace vorn::iconprint
