#include "cli/options.h"

#include <cerrno>
#include <cstdlib>

#include "model/checks_table.h"
#include "model/outcome.h"

namespace vorn::scan {

namespace {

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
        for (const CheckInfo& check : kChecks) {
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

// A decimal number from `lowest` to `highest`.
bool ParseCount(const std::string& text, unsigned long lowest, unsigned long highest,
                unsigned& value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < lowest || parsed > highest) {
        return false;
    }
    value = static_cast<unsigned>(parsed);
    return true;
}

// A number of bytes: decimal, with K, M or G (binary multiples) after it.
bool ParseBytes(const std::string& text, uint64_t& value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    unsigned shift = 0;
    if (*end == 'K' || *end == 'k') {
        shift = 10;
    } else if (*end == 'M' || *end == 'm') {
        shift = 20;
    } else if (*end == 'G' || *end == 'g') {
        shift = 30;
    }
    if (errno != 0 || (shift != 0 && end[1] != '\0') || (shift == 0 && *end != '\0') ||
        parsed == 0 || parsed > (UINT64_MAX >> 30)) {
        return false;
    }
    value = static_cast<uint64_t>(parsed) << shift;
    return true;
}

// The state of a parse, for the options that act on more than one field.
struct ParseState {
    Options& options;
    bool haveLabel = false;
    std::string label;
};

enum class Act { kGoOn, kHelp, kVersion, kError };

// One option of the command line: every spelling, the words --help shows,
// and what it does. Options with a value take it as "--name value",
// "--name=value", or for -j also "-jN".
struct OptionSpec {
    const char* name;
    const char* alias;  // another spelling, or null
    const char* label;  // the left column of --help (null: not shown)
    bool takesValue;
    const char* help;  // lines, each after a '\n'
    Act (*apply)(ParseState& state, const std::string& spelled, const std::string& value,
                 std::string& error);
};

// A flag's whole action.
template <bool Options::*kFlag>
Act SetFlag(ParseState& state, const std::string&, const std::string&, std::string&) {
    state.options.*kFlag = true;
    return Act::kGoOn;
}

Act Fail(std::string& error, std::string text) {
    error = std::move(text);
    return Act::kError;
}

const OptionSpec kOptions[] = {
    {"--select", nullptr, "--select S", true,
     "checks to run: a number (bits 1 ext, 2 icon, 4 ep, 8 bind,\n"
     "16 name: the name as a person sees it), names such as\n"
     "ext,ep,name, or all (default); at least one check",
     [](ParseState& state, const std::string&, const std::string& value, std::string& error) {
         int32_t& selection = state.options.selection;
         if (!ParseSelection(value, selection)) {
             return Fail(
                 error,
                 "--select takes a number, all, or names from ext,icon,ep,bind,name: " + value);
         }
         // A scan that runs no check has looked at nothing: its files
         // would all read as clean.
         if ((selection & (kModuleBits | kNameBit)) == 0) {
             return Fail(error,
                         "--select selects none of the checks (1 ext, 2 icon, 4 ep, 8 bind, 16 "
                         "name): " +
                             value);
         }
         return Act::kGoOn;
     }},
    {"--format", nullptr, "--format F", true, "text (default), tsv, json (one object per line)",
     [](ParseState& state, const std::string&, const std::string& value, std::string& error) {
         if (value == "text") {
             state.options.format = Format::kText;
         } else if (value == "tsv") {
             state.options.format = Format::kTsv;
         } else if (value == "json") {
             state.options.format = Format::kJson;
         } else {
             return Fail(error, "--format takes text, tsv or json: " + value);
         }
         return Act::kGoOn;
     }},
    {"--files-from", nullptr, "--files-from LIST", true,
     "also examine the names in LIST, one per line (- for stdin)", nullptr},
    {"--null", "-0", "--null, -0", false,
     "names in LIST end with NUL, as find -print0 writes; records\n"
     "(tsv, json) end with NUL too",
     SetFlag<&Options::nullSeparated>},
    {"--files-from0", nullptr, "--files-from0 LIST", true,
     "also examine the NUL-separated names in LIST (whatever --null\n"
     "says of the records)",
     nullptr},
    {"--module", nullptr, "--module PATH", true, "the module to load (default: beside vorn-detect)",
     [](ParseState& state, const std::string&, const std::string& value, std::string&) {
         state.options.modulePath = value;
         return Act::kGoOn;
     }},
    {"--explain", nullptr, "--explain", false, "print under each file the log lines it produced",
     SetFlag<&Options::explain>},
    {"-j", "--jobs", "-j N, --jobs N", true,
     "N worker processes (default: one per core); the output is\n"
     "the same for every N",
     [](ParseState& state, const std::string& spelled, const std::string& value,
        std::string& error) {
         if (!ParseCount(value, 1, 256, state.options.jobs)) {
             return Fail(error, spelled + " takes a number of workers from 1 to 256: " + value);
         }
         return Act::kGoOn;
     }},
    {"--timeout", nullptr, "--timeout S", true,
     "a worker that takes longer than S seconds for one file is\n"
     "ended and the file reported as not examined; so is one\n"
     "that takes longer to start (default 120; 0: no limit)",
     [](ParseState& state, const std::string&, const std::string& value, std::string& error) {
         if (!ParseCount(value, 0, 86400, state.options.timeoutSeconds)) {
             return Fail(
                 error, "--timeout takes a number of seconds from 0 (no limit) to 86400: " + value);
         }
         return Act::kGoOn;
     }},
    {"--no-containers", nullptr, "--no-containers", false,
     "do not open archives and disk images: each is a file like any\n"
     "other (by default their members are examined too)",
     [](ParseState& state, const std::string&, const std::string&, std::string&) {
         state.options.containers = false;
         return Act::kGoOn;
     }},
    {"--container-depth", nullptr, "--container-depth N", true,
     "open containers nested at most N deep (default 8)",
     [](ParseState& state, const std::string&, const std::string& value, std::string& error) {
         unsigned depth = 0;
         if (!ParseCount(value, 1, 64, depth)) {
             return Fail(error, "--container-depth takes a number from 1 to 64: " + value);
         }
         state.options.limits.depth = depth;
         return Act::kGoOn;
     }},
    {"--container-members", nullptr, "--container-members N", true,
     "examine at most N members of one container (default 10000)",
     [](ParseState& state, const std::string&, const std::string& value, std::string& error) {
         unsigned members = 0;
         if (!ParseCount(value, 1, 10000000, members)) {
             return Fail(error, "--container-members takes a number from 1 to 10000000: " + value);
         }
         state.options.limits.members = members;
         return Act::kGoOn;
     }},
    {"--container-member-size", nullptr, "--container-member-size B", true,
     "unpack at most B bytes of one member (K, M, G; default 512M)",
     [](ParseState& state, const std::string&, const std::string& value, std::string& error) {
         if (!ParseBytes(value, state.options.limits.memberBytes)) {
             return Fail(error, "--container-member-size takes a size such as 100M: " + value);
         }
         return Act::kGoOn;
     }},
    {"--container-total-size", nullptr, "--container-total-size B", true,
     "unpack at most B bytes of one container in all (default 2G)",
     [](ParseState& state, const std::string&, const std::string& value, std::string& error) {
         if (!ParseBytes(value, state.options.limits.totalBytes)) {
             return Fail(error, "--container-total-size takes a size such as 400M: " + value);
         }
         return Act::kGoOn;
     }},
    {"--container-ratio", nullptr, "--container-ratio R", true,
     "a container may unpack to at most R times its own size\n"
     "(judged on members past 1 MiB; default 250)",
     [](ParseState& state, const std::string&, const std::string& value, std::string& error) {
         unsigned ratio = 0;
         if (!ParseCount(value, 1, 1000000, ratio)) {
             return Fail(error, "--container-ratio takes a number from 1 to 1000000: " + value);
         }
         state.options.limits.ratio = ratio;
         return Act::kGoOn;
     }},
    {"--container-time", nullptr, "--container-time S", true,
     "spend at most S seconds on one container (default 100, and\n"
     "less than --timeout)",
     [](ParseState& state, const std::string&, const std::string& value, std::string& error) {
         unsigned seconds = 0;
         if (!ParseCount(value, 1, 86400, seconds)) {
             return Fail(error,
                         "--container-time takes a number of seconds from 1 to 86400: " + value);
         }
         state.options.limits.seconds = seconds;
         return Act::kGoOn;
     }},
    {"--container-memory", nullptr, "--container-memory B", true,
     "bound a worker's address space to B bytes while it reads a\n"
     "container (K, M, G; 0: no bound; default 2G, and at least\n"
     "--container-member-size and 1G more)",
     [](ParseState& state, const std::string&, const std::string& value, std::string& error) {
         if (value == "0") {
             state.options.limits.addressSpace = 0;
         } else if (!ParseBytes(value, state.options.limits.addressSpace)) {
             return Fail(error, "--container-memory takes a size such as 4G, or 0: " + value);
         }
         return Act::kGoOn;
     }},
    {"--container-spread", nullptr, "--container-spread B", true,
     "a zip of at least B bytes is read by several workers at once,\n"
     "each unpacking a part of its members (K, M, G; 0: every zip;\n"
     "default 64M; -j 1: none)",
     [](ParseState& state, const std::string&, const std::string& value, std::string& error) {
         if (value == "0") {
             state.options.spreadFrom = 0;
         } else if (!ParseBytes(value, state.options.spreadFrom)) {
             return Fail(error, "--container-spread takes a size such as 64M, or 0: " + value);
         }
         return Act::kGoOn;
     }},
    {"--in-process", nullptr, "--in-process", false,
     "examine in vorn-detect's own process, one file at a time", SetFlag<&Options::inProcess>},
    {"--label", nullptr, "--label TEXT", true,
     "print the next PATH as TEXT (and files under it as TEXT/...)",
     [](ParseState& state, const std::string&, const std::string& value, std::string&) {
         state.label = value;
         state.haveLabel = true;
         return Act::kGoOn;
     }},
    {"--separator", nullptr, "--separator C", true,
     "separator between names found below a folder: / or \\",
     [](ParseState& state, const std::string&, const std::string& value, std::string& error) {
         if (value != "/" && value != "\\") {
             return Fail(error, "--separator takes / or \\: " + value);
         }
         state.options.separator = value[0];
         return Act::kGoOn;
     }},
    {"--unix-paths", nullptr,
#if defined(_WIN32)
     "--unix-paths",
#else
     nullptr,
#endif
     false,
     "every path given (PATHs, LISTs and their names, --module) is\n"
     "a Unix path (under Wine); names are shown as given",
     SetFlag<&Options::unixPaths>},
    {"--progress", nullptr, "--progress", false,
     "show progress on stderr even when it is not a terminal", SetFlag<&Options::progress>},
    {"-h", "--help", "-h, --help", false, "this text",
     [](ParseState&, const std::string&, const std::string&, std::string&) { return Act::kHelp; }},
    {"--version", nullptr, "--version", false, "the version",
     [](ParseState&, const std::string&, const std::string&, std::string&) {
         return Act::kVersion;
     }},
};

// Both list options: a name, or - for standard input.
Act AddList(ParseState& state, const std::string& spelled, const std::string& value,
            std::string& error) {
    if (value.empty()) {
        return Fail(error, spelled + " needs a file name, or - for standard input");
    }
    state.options.lists.push_back({value, spelled == "--files-from0"});
    return Act::kGoOn;
}

const OptionSpec* FindOption(const std::string& name) {
    for (const OptionSpec& option : kOptions) {
        if (name == option.name || (option.alias != nullptr && name == option.alias)) {
            return &option;
        }
    }
    return nullptr;
}

// The left column of --help, and where the help's lines begin.
constexpr size_t kLabelWidth = 19;

std::string MakeUsage() {
    std::string text =
        "usage: vorn-detect [options] PATH...\n"
        "       vorn-detect [options] --files-from LIST [PATH...]\n"
        "Asks VornDetectFaker, file by file, whether files are executables in disguise.\n"
        "Folders are walked recursively in name order; links, junctions and other reparse\n"
        "points below a folder are not followed. Every file gets one record: its result,\n"
        "or 'not examined' with the reason.\n"
        "\n";
    for (const OptionSpec& option : kOptions) {
        if (option.label == nullptr) {
            continue;
        }
        std::string label = option.label;
        label.resize(kLabelWidth - 1 > label.size() ? kLabelWidth - 1 : label.size(), ' ');
        text += "  " + label + " ";
        const std::string help = option.help;
        for (size_t start = 0;;) {
            const size_t end = help.find('\n', start);
            text += help.substr(start, end == std::string::npos ? end : end - start) + "\n";
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
            text += std::string(2 + kLabelWidth, ' ');
        }
    }
    text +=
        "\n"
        "Each finding is shown with its evidence: in text a line under the file, in json\n"
        "\"evidence\" (with --explain, tsv comment rows #<TAB>evidence<TAB>LINE).\n"
        "\n"
        "tsv records: RESULT<TAB>PATH, or -<TAB>PATH<TAB>REASON<TAB>MESSAGE for a file\n"
        "not examined (a result followed by REASON and MESSAGE: found although a check\n"
        "could not look). Names are escaped: \\\\ \\t \\n \\r \\xNN \\uNNNN.\n"
        "\n"
        "Exit status:\n"
        "  0  every file examined, nothing found\n"
        "  1  something found (whatever else happened, unless the output failed)\n"
        "  2  nothing found, and some file or folder could not be examined, a list could\n"
        "     not be read to its end, or the output could not be written\n"
        "  3  nothing was scanned: a usage error, a list that cannot be opened, the\n"
        "     module or its first worker could not be started, or the icon check is\n"
        "     selected and cannot run\n"
        "  129, 130, 143  interrupted by SIGHUP, SIGINT (Ctrl-C) or SIGTERM: the records\n"
        "     written are complete, the files without one were not examined\n";
    return text;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args, Options& options,
                         std::string& error) {
    ParseState state{options, false, std::string()};
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.operands.push_back({arg, state.haveLabel ? state.label : std::string()});
            state.haveLabel = false;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name value", "--name=value", "-jN", or an option without a value.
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
        const OptionSpec* option = FindOption(name);
        if (option == nullptr || (haveValue && !option->takesValue)) {
            error = "unknown option " + arg;
            return ParseResult::kUsageError;
        }
        if (option->takesValue && !haveValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return ParseResult::kUsageError;
            }
            value = args[++i];
        }
        const Act act = option->apply != nullptr ? option->apply(state, name, value, error)
                                                 : AddList(state, name, value, error);
        switch (act) {
            case Act::kHelp:
                return ParseResult::kHelp;
            case Act::kVersion:
                return ParseResult::kVersion;
            case Act::kError:
                return ParseResult::kUsageError;
            case Act::kGoOn:
                break;
        }
    }
    if (state.haveLabel) {
        error = "--label must come before a PATH";
        return ParseResult::kUsageError;
    }
    // --null decides how the names of a --files-from list end, wherever it
    // stands.
    for (ListOption& list : options.lists) {
        list.nulSeparated = list.nulSeparated || options.nullSeparated;
    }
    if (options.operands.empty() && options.lists.empty()) {
        error = "no PATH given (and no --files-from)";
        return ParseResult::kUsageError;
    }
#if !defined(_WIN32)
    if (options.unixPaths) {
        error = "--unix-paths is for the Windows scanner under Wine; here every path is one";
        return ParseResult::kUsageError;
    }
#endif
    return ParseResult::kRun;
}

const std::string& UsageText() {
    static const std::string text = MakeUsage();
    return text;
}

}  // namespace vorn::scan
