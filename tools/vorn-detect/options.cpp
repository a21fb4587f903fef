#include "options.h"

#include <cerrno>
#include <cstdlib>

namespace vorn::scan {

namespace {

struct CheckName {
    const char* name;
    int32_t bit;
};
constexpr CheckName kCheckNames[] = {{"ext", 1}, {"icon", 2}, {"ep", 4}, {"bind", 8}};

// A 32-bit selection: decimal or 0x-hex, from -2^31 up to 0xFFFFFFFF.
bool ParseNumber(const std::string& text, int32_t& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > 0xFFFFFFFFLL) {
        return false;
    }
    value = static_cast<int32_t>(static_cast<uint32_t>(parsed & 0xFFFFFFFFLL));
    return true;
}

bool ParseSelection(const std::string& text, int32_t& selection) {
    if (text == "all") {
        selection = -1;
        return true;
    }
    if (!text.empty() && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) {
        return ParseNumber(text, selection);
    }
    uint32_t bits = 0;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string name =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool known = false;
        for (const CheckName& check : kCheckNames) {
            if (name == check.name) {
                bits |= static_cast<uint32_t>(check.bit);
                known = true;
            }
        }
        if (!known) {
            return false;
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    selection = static_cast<int32_t>(bits);
    return true;
}

bool ParseJobs(const std::string& text, unsigned& jobs) {
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < 1 || parsed > 256) {
        return false;
    }
    jobs = static_cast<unsigned>(parsed);
    return true;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args, Options& options,
                         std::string& error) {
    bool optionsEnded = false;
    bool haveLabel = false;
    std::string label;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.operands.push_back({i, arg, haveLabel ? label : arg});
            haveLabel = false;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            return ParseResult::kHelp;
        }
        if (arg == "--explain") {
            options.explain = true;
            continue;
        }
        // Options with a value: "--name value", "--name=value", "-jN".
        std::string name = arg;
        std::string value;
        bool haveValue = false;
        const size_t equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            haveValue = true;
        } else if (arg.compare(0, 2, "-j") == 0 && arg.size() > 2) {
            name = "-j";
            value = arg.substr(2);
            haveValue = true;
        }
        const bool takesValue = name == "--select" || name == "--format" || name == "--module" ||
                                name == "-j" || name == "--jobs" || name == "--label" ||
                                name == "--separator";
        if (!takesValue) {
            error = "unknown option " + arg;
            return ParseResult::kUsageError;
        }
        if (!haveValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return ParseResult::kUsageError;
            }
            value = args[++i];
        }
        if (name == "--select") {
            if (!ParseSelection(value, options.selection)) {
                error = "--select takes a number, all, or names from ext,icon,ep,bind: " + value;
                return ParseResult::kUsageError;
            }
        } else if (name == "--format") {
            if (value == "text") {
                options.format = Format::kText;
            } else if (value == "tsv") {
                options.format = Format::kTsv;
            } else if (value == "json") {
                options.format = Format::kJson;
            } else {
                error = "--format takes text, tsv or json: " + value;
                return ParseResult::kUsageError;
            }
        } else if (name == "--module") {
            options.modulePath = value;
        } else if (name == "-j" || name == "--jobs") {
            if (!ParseJobs(value, options.jobs)) {
                error = name + " takes a number of workers from 1 to 256: " + value;
                return ParseResult::kUsageError;
            }
        } else if (name == "--label") {
            label = value;
            haveLabel = true;
        } else if (name == "--separator") {
            if (value != "/" && value != "\\") {
                error = "--separator takes / or \\: " + value;
                return ParseResult::kUsageError;
            }
            options.separator = value[0];
        }
    }
    if (haveLabel) {
        error = "--label must come before a PATH";
        return ParseResult::kUsageError;
    }
    if (options.operands.empty()) {
        error = "no PATH given";
        return ParseResult::kUsageError;
    }
    return ParseResult::kRun;
}

const char* UsageText() {
    return "usage: vorn-detect [options] PATH...\n"
           "Asks VornDetectFaker, file by file, whether files are executables in disguise.\n"
           "Folders are walked recursively (symbolic links are not followed), in name order.\n"
           "\n"
           "  --select S        checks to run: a number (bits 1 ext, 2 icon, 4 ep, 8 bind),\n"
           "                    names such as ext,ep, or all (default)\n"
           "  --format F        text (default), tsv (<result><TAB><path>), json (one object per "
           "line)\n"
           "  --module PATH     the module to load (default: beside vorn-detect)\n"
           "  --explain         print under each file the log lines it produced\n"
           "  -j N, --jobs N    N worker threads, one detector each (default: one per core);\n"
           "                    the output order does not depend on N\n"
           "  --label TEXT      print the next PATH as TEXT (and files under it as TEXT/...)\n"
           "  --separator C     separator between names found below a folder: / or \\\n"
           "  -h, --help        this text\n"
           "\n"
           "Exit status: 0 nothing found, 1 something found, 2 usage error or the module\n"
           "could not be loaded.\n";
}

}  // namespace vorn::scan
