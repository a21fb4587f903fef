// The built icon module, loaded as the detector loads it and called through
// the detector's view of its interface; its own lines through the recording
// logging DLL in the engine directory above its pim folder.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <optional>
#include <string>
#include <vector>

#include "../companions/recorder_control.h"
#include "checks/icon_detector.h"
#include "companion_module.h"
#include "fingerprint.h"
#include "icon_check.h"
#include "icon_drawing.h"
#include "icon_fixtures.h"
#include "icon_list.h"
#include "icon_prints.h"
#include "icon_samples.h"
#include "log_recorder.h"
#include "resource_section.h"
#include "test_env.h"

namespace vorn::test {
namespace {

constexpr const char16_t* kIconTag = u"VornDetectIcon";

// The module's "DescribeIconMatch".
typedef int32_t(VORN_CALL* PFN_ICON_DESCRIBE_MATCH)(const char16_t* path, char* label,
                                                    uint32_t labelBytes, uint32_t* distance);

// What DescribeIconMatch answered and wrote.
struct Description {
    int32_t result = 0;
    std::string label;
    uint32_t distance = 0;
};

class IconModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_scratch = NewScratchDir();
        m_pim = m_scratch / "pim";
        fs::create_directories(m_pim);
        fs::copy_file(ProgramDir() / "VornDetectIcon.dll", m_pim / "VornDetectIcon.dll");
        WriteBytes(m_scratch / "document-icon.exe", icon::DocumentIconExecutable());
        WriteBytes(m_scratch / "application-icon.exe", icon::ApplicationIconExecutable());
        WriteBytes(m_scratch / "document.ico", icon::DocumentIco());
        WriteBytes(m_scratch / "notes.txt", "Nothing but text.\n");
    }

    void WriteList(const std::string& text) { WriteBytes(m_pim / "iconlist.dat", text); }

    // The recording logging DLL where the module looks for the install's:
    // in the engine directory, the folder above pim.
    LogRecorder& InstallRecorder(int32_t mode = RECORDER_GRANT_V2, uint32_t levels = 0xFFFFFFFFu) {
        fs::copy_file(ProgramDir() / "test_vobrin.dll", m_scratch / "Vobrin.dll");
        m_recorder.emplace(m_scratch / "Vobrin.dll", kIconTag);
        m_recorder->Configure(mode, levels);
        return *m_recorder;
    }

    IIconDetector* Load(const fs::path& module) {
        m_module.emplace(module);
        const auto create = m_module->Function<PFN_ICON_CREATE_OBJECT>("CreateObject");
        IIconDetector* detector = nullptr;
        EXPECT_NE(create(&detector), 0);
        EXPECT_NE(detector, nullptr);
        return detector;
    }
    IIconDetector* Load() { return Load(m_pim / "VornDetectIcon.dll"); }

    uint8_t Ask(IIconDetector* detector, const char* name) {
        const std::u16string path = ProductPath(m_scratch / name);
        return detector->CheckIcon(path.c_str());
    }

    // DescribeIconMatch for the file `name` with a label buffer of
    // `labelBytes`, filled beforehand with what no answer leaves there.
    Description Describe(const char* name, uint32_t labelBytes = 256) {
        const auto describe = m_module->Function<PFN_ICON_DESCRIBE_MATCH>("DescribeIconMatch");
        const std::u16string path = ProductPath(m_scratch / name);
        std::string buffer(labelBytes, 'x');
        Description d;
        d.distance = 77;
        d.result = describe(path.c_str(), buffer.data(), labelBytes, &d.distance);
        const size_t end = buffer.find('\0');
        d.label = end == std::string::npos ? "(no NUL) " + buffer : buffer.substr(0, end);
        return d;
    }

    // The line the module writes about its list: `what`, then where the
    // list is.
    LogLine ListLine(const std::u16string& what) const {
        return LogLine{5, what + u" Path: " + (m_pim / "iconlist.dat").u16string() + u"\n"};
    }

    fs::path m_scratch;
    fs::path m_pim;
    std::optional<LogRecorder> m_recorder;
    std::optional<CompanionModule> m_module;
};

TEST_F(IconModuleTest, FlagsTheDocumentIconOnly) {
    WriteList(icon::IconListText());
    IIconDetector* detector = Load();
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 1);
    EXPECT_EQ(Ask(detector, "application-icon.exe"), 0);
    // Not executables, or not there.
    EXPECT_EQ(Ask(detector, "document.ico"), 0);
    EXPECT_EQ(Ask(detector, "notes.txt"), 0);
    EXPECT_EQ(Ask(detector, "missing.exe"), 0);
    EXPECT_EQ(Ask(detector, ""), 0);
    EXPECT_EQ(detector->CheckIcon(nullptr), 0);
    // Slot 0 is harmless.
    detector->Reserved0();
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 1);
}

// The list is the one beside the module: listing the application icon
// flags that executable instead.
TEST_F(IconModuleTest, AnswersFromTheListBesideTheModule) {
    WriteList("# only the application\n" + ListText({icon::Drawing::kApplication}));
    IIconDetector* detector = Load();
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 0);
    EXPECT_EQ(Ask(detector, "application-icon.exe"), 1);
}

// The decoy in a second language entry of the group.
TEST_F(IconModuleTest, FlagsADecoyInAnyLanguage) {
    icon::ResourceSection resources;
    icon::AddIcon(resources, IconOf(icon::Drawing::kApplication), 1, 1, 0x409);
    icon::AddIcon(resources, IconOf(icon::Drawing::kDocument), 1, 11, 0x419);
    WriteBytes(m_scratch / "two-languages.exe", icon::ImageWithResources(resources).Build());
    WriteList(icon::IconListText());
    EXPECT_EQ(Ask(Load(), "two-languages.exe"), 1);
}

TEST_F(IconModuleTest, WithoutAListNothingIsFlagged) {
    IIconDetector* detector = Load();
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 0);
}

// Read once, on the first question: a list removed afterwards still counts.
TEST_F(IconModuleTest, ListIsReadOnce) {
    WriteList(icon::IconListText());
    IIconDetector* detector = Load();
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 1);
    fs::remove(m_pim / "iconlist.dat");
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 1);
}

TEST_F(IconModuleTest, FactoryHandsOutOneObjectAndRefusesNull) {
    IIconDetector* first = Load();
    const auto create = m_module->Function<PFN_ICON_CREATE_OBJECT>("CreateObject");
    IIconDetector* second = nullptr;
    EXPECT_EQ(create(&second), 1);
    EXPECT_EQ(second, first);
    EXPECT_EQ(create(nullptr), 0);
}

// What stands where the list belongs.
enum class ListFile {
    kText,     // a file of the case's text
    kMissing,  // nothing
    kFolder,
#if !defined(_WIN32)
    kFifo,         // a FIFO without a writer, which must not block
    kDevZeroLink,  // a link to /dev/zero, which never ends
#endif
};

// A list the module cannot use is said once, in its own log, at level 5.
struct ListProblem {
    const char* name;
    std::string text;
    ListFile file;
    std::u16string line;
};

void PrintTo(const ListProblem& c, std::ostream* os) {
    *os << c.name;
}

class IconModuleListLogTest : public IconModuleTest,
                              public ::testing::WithParamInterface<ListProblem> {};

TEST_P(IconModuleListLogTest, IsLoggedOnceAndFlagsNothing) {
    const ListProblem& c = GetParam();
    const fs::path list = m_pim / "iconlist.dat";
    switch (c.file) {
        case ListFile::kText:
            WriteList(c.text);
            break;
        case ListFile::kMissing:
            break;
        case ListFile::kFolder:
            ASSERT_TRUE(fs::create_directory(list));
            break;
#if !defined(_WIN32)
        case ListFile::kFifo:
            ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
            break;
        case ListFile::kDevZeroLink:
            fs::create_symlink("/dev/zero", list);
            break;
#endif
    }
    LogRecorder& recorder = InstallRecorder();
    IIconDetector* detector = Load();
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 0);
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 0);
    EXPECT_EQ(recorder.Lines(), std::vector<LogLine>{ListLine(c.line)});
    EXPECT_EQ(recorder.FactoryCalls(), std::vector<int32_t>{2});
}

const std::u16string kCannotBeRead = u"iconlist.dat cannot be read, so no icon is flagged.";
const std::u16string kEmpty =
    u"iconlist.dat is empty: it states no fingerprint scheme and lists no icon, so no icon is "
    u"flagged.";
const std::u16string kTooLarge =
    u"iconlist.dat is larger than 1 MiB and is not read, so no icon is flagged.";

const ListProblem kListProblems[] = {
    // A list printed before lists stated their scheme.
    ListProblem{"SchemeOne", "# Icons\nefcd893534369492 document page (drawn by the build)\n",
                ListFile::kText,
                u"iconlist.dat states no fingerprint scheme: its fingerprints are of scheme 1, "
                u"which this module cannot compare (it reads scheme 2), so no icon is flagged. "
                u"Print the list again with vorn-iconprint."},
    ListProblem{"SchemeThree", "fingerprint-scheme 3\n", ListFile::kText,
                u"iconlist.dat holds fingerprints of scheme 3, which this module cannot "
                u"compare (it reads scheme 2), so no icon is flagged. Print the list again "
                u"with vorn-iconprint."},
    ListProblem{"Missing", "", ListFile::kMissing,
                u"iconlist.dat cannot be opened, so no icon is flagged."},
    ListProblem{"TooLarge", "fingerprint-scheme 2\n" + std::string(size_t{1} << 20, '#'),
                ListFile::kText, kTooLarge},
    ListProblem{"OneByteTooLarge", std::string((size_t{1} << 20) + 1, '\n'), ListFile::kText,
                kTooLarge},
    // No byte, or nothing but blanks and comments: no scheme line.
    ListProblem{"Empty", "", ListFile::kText, kEmpty},
    ListProblem{"NoSchemeLine", "# Icons of the install\n\n  \t\r\n# none yet\n", ListFile::kText,
                kEmpty},
    // Text mode ends the file at 0x1A, before the scheme line.
    ListProblem{"EndsBeforeTheSchemeLine",
                "# Icons\n\x1A" + icon::FormatIconListHeader() +
                    icon::FormatIconListLine({0x1, 0x3, 0x8080808080808080ull}, "page 32x32"),
                ListFile::kText, kEmpty},
    // Not a regular file: refused as a list that cannot be read, at once.
    ListProblem{"Folder", "", ListFile::kFolder, kCannotBeRead},
#if !defined(_WIN32)
    ListProblem{"Fifo", "", ListFile::kFifo, kCannotBeRead},
    ListProblem{"LinkToDevZero", "", ListFile::kDevZeroLink, kCannotBeRead},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, IconModuleListLogTest, ::testing::ValuesIn(kListProblems),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IconModuleTest, LinesThatAreNoEntriesAreCounted) {
    WriteList(icon::IconListText() + "efcd893534369492 an old line\nnot a line at all\n");
    LogRecorder& recorder = InstallRecorder();
    IIconDetector* detector = Load();
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 1);
    EXPECT_EQ(recorder.Lines(),
              std::vector<LogLine>{
                  ListLine(u"iconlist.dat has 2 lines that are no entries; they are skipped.")});
}

// Read in text mode, line by line, nothing of a line is lost: not after a
// NUL byte inside it, not past the reader's buffer, not a CR LF's line break.
TEST_F(IconModuleTest, EveryByteOfALineCounts) {
    const std::string odd = std::string("not\0an entry\r\n", 14) + "nor this\r\n" +
                            std::string(5000, 'f') + " long\r\n";
    WriteList(icon::FormatIconListHeader() + odd + icon::IconListText());
    LogRecorder& recorder = InstallRecorder();
    EXPECT_EQ(Ask(Load(), "document-icon.exe"), 1);
    EXPECT_EQ(recorder.Lines(),
              std::vector<LogLine>{
                  ListLine(u"iconlist.dat has 3 lines that are no entries; they are skipped.")});
}

TEST_F(IconModuleTest, AGoodListWritesNothing) {
    WriteList(icon::IconListText());
    LogRecorder& recorder = InstallRecorder();
    EXPECT_EQ(Ask(Load(), "document-icon.exe"), 1);
    EXPECT_TRUE(recorder.Lines().empty());
    EXPECT_TRUE(recorder.FactoryCalls().empty());
}

TEST_F(IconModuleTest, WriterOfVersionOneWhenTwoIsRefused) {
    WriteList("fingerprint-scheme 3\n");
    LogRecorder& recorder = InstallRecorder(RECORDER_REFUSE_V2_GRANT_V1);
    EXPECT_EQ(Ask(Load(), "document-icon.exe"), 0);
    EXPECT_EQ(recorder.FactoryCalls(), (std::vector<int32_t>{2, 1}));
    ASSERT_EQ(recorder.Lines().size(), 1u);
    EXPECT_EQ(recorder.WriterVersionOf(0), 1);
}

TEST_F(IconModuleTest, ALevelTheWriterDoesNotWantIsNotWritten) {
    WriteList("fingerprint-scheme 3\n");
    LogRecorder& recorder = InstallRecorder(RECORDER_GRANT_V2, ~(uint32_t{1} << 5));
    EXPECT_EQ(Ask(Load(), "document-icon.exe"), 0);
    EXPECT_TRUE(recorder.Lines().empty());
    EXPECT_GE(recorder.LevelQueries(), 1);
}

TEST_F(IconModuleTest, NoWriterNoLine) {
    WriteList("fingerprint-scheme 3\n");
    LogRecorder& recorder = InstallRecorder(RECORDER_REFUSE_ALL);
    EXPECT_EQ(Ask(Load(), "document-icon.exe"), 0);
    EXPECT_EQ(recorder.FactoryCalls(), (std::vector<int32_t>{2, 1}));
    EXPECT_TRUE(recorder.Lines().empty());
}

#if !defined(_WIN32)
// Loaded by a relative path, the module cannot tell a fully qualified
// folder of its own: it loads no logging DLL from there. (On Windows a
// module's own path is always fully qualified.)
TEST_F(IconModuleTest, NoLoggingDllBelowAFolderNotFullyQualified) {
    WriteList("fingerprint-scheme 3\n");
    LogRecorder& recorder = InstallRecorder();
    const fs::path before = fs::current_path();
    fs::current_path(m_scratch);
    IIconDetector* detector = Load(fs::path(".") / "pim" / "VornDetectIcon.dll");
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 0);
    fs::current_path(before);
    EXPECT_TRUE(recorder.FactoryCalls().empty());
    EXPECT_TRUE(recorder.Lines().empty());
}
#endif

// The export tells the entry the icon matched, as FindListedIcon finds it
// in the list beside the module, and answers as CheckIcon does.
TEST_F(IconModuleTest, DescribesTheEntryTheDocumentIconMatches) {
    WriteList(icon::IconListText());
    IIconDetector* detector = Load();
    const Description d = Describe("document-icon.exe");
    EXPECT_EQ(d.result, 1);
    const icon::IconList list = icon::IconList::Parse(icon::IconListText());
    const std::string file = icon::DocumentIconExecutable();
    const std::optional<icon::IconMatch> match = icon::FindListedIcon(list, View(file));
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(d.label, list.Entries()[match->entry].label);
    EXPECT_EQ(d.label.rfind("document page ", 0), 0u) << d.label;
    EXPECT_EQ(d.distance, static_cast<uint32_t>(match->distance));
    EXPECT_LE(d.distance, 20u);
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 1);
}

// A list of the application's icon: its entry, at distance 0, since the
// list holds the very images the executable shows.
TEST_F(IconModuleTest, DescribesAnExactMatchAtDistanceZero) {
    std::string list = icon::FormatIconListHeader();
    const std::string file = icon::ApplicationIconExecutable();
    for (const icon::ImagePrint& image : icon::FileImagePrints(View(file))) {
        list += icon::FormatIconListLine(image.fingerprint,
                                         "application " + std::to_string(image.width));
    }
    WriteList(list);
    Load();
    const Description d = Describe("application-icon.exe");
    EXPECT_EQ(d.result, 1);
    EXPECT_EQ(d.label, "application 16");
    EXPECT_EQ(d.distance, 0u);
}

// Where CheckIcon answers 0 the export gives 0 (examined, nothing listed
// matches) or -1 (the file could not be looked at), and writes an empty
// label and distance 0.
// The lists a case writes, made when its test runs: the shipped list draws
// its icons, which every test program of this file would otherwise do on
// starting, once for each case.
std::optional<std::string> ShippedList() {
    return icon::IconListText();
}
std::optional<std::string> NoList() {
    return std::nullopt;
}
std::optional<std::string> EmptyList() {
    return icon::FormatIconListHeader();
}
std::optional<std::string> RefusedList() {
    return std::string("fingerprint-scheme 3\n");
}

struct NotDescribed {
    const char* name;
    const char* file;
    std::optional<std::string> (*list)();  // none: no list at all
    int32_t result;
};

void PrintTo(const NotDescribed& c, std::ostream* os) {
    *os << c.name;
}

class IconModuleNotDescribedTest : public IconModuleTest,
                                   public ::testing::WithParamInterface<NotDescribed> {};

TEST_P(IconModuleNotDescribedTest, GivesNoEntry) {
    const NotDescribed& c = GetParam();
    if (const std::optional<std::string> list = c.list()) {
        WriteList(*list);
    }
    WriteBytes(m_scratch / "empty.exe", "");
    IIconDetector* detector = Load();
    const Description d = Describe(c.file);
    EXPECT_EQ(d.result, c.result);
    EXPECT_EQ(d.label, "");
    EXPECT_EQ(d.distance, 0u);
    EXPECT_EQ(Ask(detector, c.file), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IconModuleNotDescribedTest,
    ::testing::Values(NotDescribed{"NotListed", "application-icon.exe", ShippedList, 0},
                      NotDescribed{"IcoFile", "document.ico", ShippedList, 0},
                      NotDescribed{"NotPe", "notes.txt", ShippedList, 0},
                      NotDescribed{"EmptyFile", "empty.exe", ShippedList, 0},
                      NotDescribed{"NoList", "document-icon.exe", NoList, 0},
                      NotDescribed{"EmptyList", "document-icon.exe", EmptyList, 0},
                      NotDescribed{"RefusedList", "document-icon.exe", RefusedList, 0},
                      NotDescribed{"MissingFile", "missing.exe", ShippedList, -1},
                      NotDescribed{"Folder", "pim", ShippedList, -1}));

TEST_F(IconModuleTest, DescribeRefusesMissingArguments) {
    WriteList(icon::IconListText());
    Load();
    const auto describe = m_module->Function<PFN_ICON_DESCRIBE_MATCH>("DescribeIconMatch");
    const std::u16string path = ProductPath(m_scratch / "document-icon.exe");
    char label[16] = "unchanged";
    uint32_t distance = 77;
    EXPECT_EQ(describe(nullptr, label, sizeof label, &distance), -1);
    EXPECT_STREQ(label, "");
    EXPECT_EQ(distance, 0u);
    EXPECT_EQ(describe(path.c_str(), label, sizeof label, nullptr), -1);
    EXPECT_EQ(describe(path.c_str(), nullptr, sizeof label, &distance), -1);
    // Without a buffer only the distance is told.
    distance = 77;
    EXPECT_EQ(describe(path.c_str(), nullptr, 0, &distance), 1);
    EXPECT_LE(distance, 20u);
}

// A label that does not fit is cut where a character begins, and always
// ends with its NUL.
TEST_F(IconModuleTest, DescribeCutsALongLabelBetweenCharacters) {
    std::string list = icon::FormatIconListHeader();
    const std::string file = icon::DocumentIconExecutable();
    for (const icon::ImagePrint& image : icon::FileImagePrints(View(file))) {
        list += icon::FormatIconListLine(image.fingerprint, "页面 page");  // 3 + 3 + 5 bytes
    }
    WriteList(list);
    Load();
    const struct {
        uint32_t bytes;
        std::string label;
    } cases[] = {{64, "页面 page"}, {12, "页面 page"}, {11, "页面 pag"}, {8, "页面 "}, {7, "页面"},
                 {6, "页"},         {4, "页"},         {3, ""},          {1, ""}};
    for (const auto& c : cases) {
        const Description d = Describe("document-icon.exe", c.bytes);
        EXPECT_EQ(d.result, 1) << c.bytes;
        EXPECT_EQ(d.label, c.label) << c.bytes;
    }
}

// The export reads the one list CheckIcon reads, once: what it says about
// the list is said once, by whichever asks first.
TEST_F(IconModuleTest, DescribeSharesTheListAndItsLines) {
    WriteList(icon::IconListText() + "not a line at all\n");
    LogRecorder& recorder = InstallRecorder();
    IIconDetector* detector = Load();
    EXPECT_EQ(Describe("document-icon.exe").result, 1);
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 1);
    EXPECT_EQ(Describe("document-icon.exe").result, 1);
    EXPECT_EQ(recorder.Lines(),
              std::vector<LogLine>{
                  ListLine(u"iconlist.dat has 1 lines that are no entries; they are skipped.")});
}

TEST_F(IconModuleTest, DescribeOfAGoodListWritesNothing) {
    WriteList(icon::IconListText());
    LogRecorder& recorder = InstallRecorder();
    Load();
    EXPECT_EQ(Describe("document-icon.exe").result, 1);
    EXPECT_EQ(Describe("application-icon.exe").result, 0);
    EXPECT_EQ(Describe("missing.exe").result, -1);
    EXPECT_TRUE(recorder.Lines().empty());
    EXPECT_TRUE(recorder.FactoryCalls().empty());
}

#if defined(_WIN32)
// The factory keeps ordinal 1; the export comes after it.
TEST_F(IconModuleTest, ExportsKeepTheirOrdinals) {
    Load();
    const std::wstring dll = (m_pim / "VornDetectIcon.dll").wstring();
    HMODULE module = GetModuleHandleW(dll.c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(1))),
              m_module->Symbol("CreateObject"));
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(2))),
              m_module->Symbol("DescribeIconMatch"));
}
#endif

}  // namespace
}  // namespace vorn::test
