// Loading the decoy-extension list: the defaults, the list file, a file that
// cannot be opened or read, what is too large or not a file, and the extension
// check inside Detect.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../companions/icon_control.h"
#include "checks/extension_list.h"
#include "detector/detect_faker_impl.h"
#include "extension_test_util.h"
#include "logging/log.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace vorn::test {
namespace {

// Compared as a whole vector, so the order of the entries counts as well as their text.
const std::vector<std::u16string> kDefaults = {u".txt", u".doc",  u".docx", u".png",
                                               u".jpg", u".jpeg", u".pdf",  u".xlsx",
                                               u".xls", u".ppt",  u".pptx"};

// A missing list file is a normal state: it is logged as information and the load succeeds.
std::vector<LogLine> DefaultLoadLines() {
    return {Line(LOG_INFO, u"扩展名列表配置文件不存在，加载默认扩展名列表！\n"),
            Line(LOG_INFO, u"扩展名列表加载完成！\n")};
}

std::vector<LogLine> FileLoadLines(const InstallTree& tree) {
    return {Line(LOG_INFO, u"扩展名列表配置文件加载完成！Path: %s\n", ListFilePath(tree)),
            Line(LOG_INFO, u"扩展名列表加载完成！\n")};
}

// A failed load writes this line alone, without the "loading complete" line that ends both kinds
// of success.
LogLine LoadFailedLine(const InstallTree& tree) {
    return Line(LOG_ERROR, u"扩展名列表配置文件加载失败，Path: %s\n", ListFilePath(tree));
}

// The unnamed namespace keeps this apart from the helper of the same name in detector_test.cpp.
std::vector<LogLine> Concat(std::initializer_list<std::vector<LogLine>> parts) {
    std::vector<LogLine> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(ExtensionLoadTest, WithoutFileTheDefaultsAreLoadedInOrder) {
    // The list is not given the tree; it finds the install by itself. The tree therefore has to
    // exist before the load.
    InstallTree tree;
    ExtensionList list;

    EXPECT_TRUE(list.LoadExtensionList());

    EXPECT_TRUE(list.IsLoaded());
    EXPECT_EQ(list.Extensions(), kDefaults);
    EXPECT_EQ(tree.Recorder().Lines(), DefaultLoadLines());
}

TEST(ExtensionLoadTest, FirstCheckLoadsAndLaterChecksKeepTheList) {
    InstallTree tree;
    // ".exe" is not among the defaults, so entries from this file can be told from the built-in
    // ones.
    WriteListFile(tree, ".doc\r\n.exe\r\n");
    ExtensionList list;

    // A path without any dot still loads the list first.
    EXPECT_FALSE(list.IsDecoyExtension(u"C:\\work\\setup"));
    EXPECT_EQ(tree.Recorder().TakeLines(), FileLoadLines(tree));
    EXPECT_EQ(list.Extensions(), (std::vector<std::u16string>{u".doc", u".exe"}));

    // Once loaded the list never changes, whatever becomes of the file.
    WriteListFile(tree, ".pdf\n");
    // ".pdf" is in the rewritten file and in the defaults but not in the list first loaded, so a
    // reload of either kind would turn this answer to true.
    EXPECT_FALSE(list.IsDecoyExtension(u"C:\\work\\a.pdf.exe"));
    fs::remove(tree.PimDir() / "extlist.dat");
    // The file is gone by now. A reload would bring in the defaults, which lack ".exe", so true
    // means that the first entries are still in use.
    EXPECT_TRUE(list.IsDecoyExtension(u"C:\\work\\a.exe.exe"));
    // No load line either, so the later checks did not even try to load.
    EXPECT_TRUE(tree.Recorder().TakeLines().empty());
}

TEST(ExtensionLoadTest, FolderNamedLikeTheFileFailsUntilItIsReplaced) {
    InstallTree tree;
    // Something stands at the path but cannot be read as a file. That counts as a failed load, not
    // as a missing file, so the defaults are not used.
    fs::create_directory(tree.PimDir() / "extlist.dat");
    ExtensionList list;

    EXPECT_FALSE(list.LoadExtensionList());
    EXPECT_FALSE(list.IsLoaded());
    EXPECT_TRUE(list.Extensions().empty());
    // Every check tries again and finds nothing.
    EXPECT_FALSE(list.IsDecoyExtension(u"C:\\work\\report.doc.exe"));
    EXPECT_FALSE(list.IsLoaded());
    // One line from the explicit load and one from the check, which tried again because the list
    // was still not loaded.
    EXPECT_EQ(tree.Recorder().TakeLines(),
              (std::vector<LogLine>{LoadFailedLine(tree), LoadFailedLine(tree)}));

    // The empty folder has to go first, since a file cannot be written under a name that a folder
    // holds.
    fs::remove(tree.PimDir() / "extlist.dat");
    WriteListFile(tree, ".doc\n");
    EXPECT_TRUE(list.IsDecoyExtension(u"C:\\work\\report.doc.exe"));
    EXPECT_EQ(tree.Recorder().TakeLines(), FileLoadLines(tree));
}

TEST(ExtensionLoadTest, FileGoneAfterAFailedLoadGivesTheDefaults) {
    InstallTree tree;
    fs::create_directory(tree.PimDir() / "extlist.dat");
    ExtensionList list;
    // The failure must leave nothing behind that stops the next check from loading.
    EXPECT_FALSE(list.LoadExtensionList());

    // Now nothing stands at the path, so the same list object takes the other branch and falls
    // back to the defaults.
    fs::remove(tree.PimDir() / "extlist.dat");
    EXPECT_TRUE(list.IsDecoyExtension(u"C:\\work\\report.doc.exe"));
    EXPECT_EQ(list.Extensions(), kDefaults);
    EXPECT_EQ(tree.Recorder().Lines(), Concat({{LoadFailedLine(tree)}, DefaultLoadLines()}));
}

TEST(ExtensionLoadTest, ListFileBelowARelativeInstallIsIgnored) {
    InstallTree tree;
    // ".zzz" is not a default, so it would show up at once if the file were read after all.
    WriteListFile(tree, ".zzz\n");
    // The install registered by a relative name: the engine directory
    // "suite\Kelda\" is not fully qualified, even if the current directory
    // makes the file reachable.
    SetAppPath(0, u"suite");
    // The current directory belongs to the whole process. It is saved here and restored before the
    // expectations, so that later tests do not run from this tree.
    const fs::path previous = fs::current_path();
    fs::current_path(tree.Scratch());
    ExtensionList list;
    const bool loaded = list.LoadExtensionList();
    fs::current_path(previous);

    EXPECT_TRUE(loaded);
    // The relative install counts as having no list file: the load succeeds with the defaults
    // instead of failing.
    EXPECT_EQ(list.Extensions(), kDefaults);
}

// What stands at the list file's place.
struct ListFileCase {
    const char* name;
    // Creates the file, link or FIFO at the path it is given. The test calls it before the load.
    std::function<void(const fs::path& file)> make;
    // False means a failed load with an empty list, not a fallback to the defaults.
    bool loads;
    size_t entries;  // when it loads
};

void PrintTo(const ListFileCase& c, std::ostream* os) {
    *os << c.name;
}

// 1 << 20 is 1048576 bytes.
constexpr size_t kMiB = size_t{1} << 20;

// A file of exactly `size` bytes: lines `line` (ended by `end`), the last one
// padded with "x" to fill it.
std::function<void(const fs::path&)> FileOfSize(size_t size, const std::string& line,
                                                const std::string& end) {
    // Captures by copy, because the function runs long after the arguments of FileOfSize are gone.
    return [=](const fs::path& file) {
        std::string bytes;
        const std::string piece = line + end;
        // Stops while at least one whole piece still fits, so the padding below cannot be
        // negative. For 1048576 bytes and ".doc\n" it adds 209714 pieces, 1048570 bytes, and
        // leaves 6.
        while (bytes.size() + 2 * piece.size() <= size) {
            bytes += piece;
        }
        // The last line takes what is left: 1048576 - 1048570 - 5 = 1, so it is ".docx\n" and the
        // file has 209715 lines. The subtraction is unsigned, so `size` must be at least the
        // length of one piece.
        bytes += line + std::string(size - bytes.size() - piece.size(), 'x') + end;
        // Allowed here because the lambda returns nothing. A failure leaves the lambda only, not
        // the test that called it.
        ASSERT_EQ(bytes.size(), size);
        WriteBytes(file, bytes);
    };
}

std::vector<ListFileCase> ListFileCases() {
    // The entry counts are whole divisions: 1048576 / 5 gives 209715 and 1048576 / 6 gives 174762.
    // The padded last line takes up the remainder, so it adds no entry.
    std::vector<ListFileCase> cases = {
        // ".doc\n" fills 1 MiB with 209714 lines and a padded last one.
        {"ExactlyOneMebibyte", FileOfSize(kMiB, ".doc", "\n"), true, kMiB / 5},
        // Counted as the file holds them: two bytes per CR LF.
        {"ExactlyOneMebibyteOfCrLfLines", FileOfSize(kMiB, ".doc", "\r\n"), true, kMiB / 6},
        {"OneByteMoreThanOneMebibyte", FileOfSize(kMiB + 1, ".doc", "\n"), false, 0},
        {"FourMebibytes", FileOfSize(4 * kMiB, ".doc", "\n"), false, 0},
#if !defined(_WIN32)
        // Neither has an end of its own: read as text, the device gives NUL
        // bytes without end, the FIFO nothing while it has no writer.
        {"LinkToTheZeroDevice", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
         false, 0},
        {"LinkToTheNullDevice", [](const fs::path& file) { fs::create_symlink("/dev/null", file); },
         false, 0},
        {"Fifo", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, false, 0},
#endif
    };
    return cases;
}

class ListFileBoundTest : public ::testing::TestWithParam<ListFileCase> {};

TEST_P(ListFileBoundTest, LoadsOnlyARegularFileOfAtMostOneMebibyte) {
    const ListFileCase& c = GetParam();
    InstallTree tree;
    // Runs after the tree has made the folder and before the load, which has to find the prepared
    // object in place.
    c.make(tree.PimDir() / "extlist.dat");
    ExtensionList list;

    EXPECT_EQ(list.LoadExtensionList(), c.loads);

    EXPECT_EQ(list.IsLoaded(), c.loads);
    if (c.loads) {
        EXPECT_EQ(list.Extensions().size(), c.entries);
        // The padding goes into the last line, so the first entry is still the plain one.
        EXPECT_EQ(list.Extensions().front(), u".doc");
        EXPECT_EQ(tree.Recorder().Lines(), FileLoadLines(tree));
    } else {
        EXPECT_TRUE(list.Extensions().empty());
        // An object that is too large or not a regular file gives the same line as one that cannot
        // be opened. The list stays empty and no defaults are loaded.
        EXPECT_EQ(tree.Recorder().Lines(), std::vector<LogLine>{LoadFailedLine(tree)});
    }
}

INSTANTIATE_TEST_SUITE_P(ListFiles, ListFileBoundTest, ::testing::ValuesIn(ListFileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

#if defined(_WIN32)

std::wstring Wide(const fs::path& path) {
    return path.wstring();
}

TEST(ExtensionLoadTest, FileLockedAgainstReadingFailsUntilItIsReleased) {
    InstallTree tree;
    WriteListFile(tree, ".doc\n");
    const fs::path file = tree.PimDir() / "extlist.dat";
    // Share mode 0 makes every other open of the file fail while this handle is open.
    HANDLE exclusive = CreateFileW(Wide(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    ExtensionList list;

    EXPECT_FALSE(list.IsDecoyExtension(u"C:\\work\\report.doc.exe"));
    // Asked twice to show that each check tries the file again; the two failure lines below
    // confirm it.
    EXPECT_FALSE(list.IsDecoyExtension(u"C:\\work\\report.doc.exe"));
    EXPECT_FALSE(list.IsLoaded());
    EXPECT_EQ(tree.Recorder().TakeLines(),
              (std::vector<LogLine>{LoadFailedLine(tree), LoadFailedLine(tree)}));

    // Closing the handle ends the exclusion, and the next check loads the file without a new list
    // object.
    CloseHandle(exclusive);
    EXPECT_TRUE(list.IsDecoyExtension(u"C:\\work\\report.doc.exe"));
    EXPECT_EQ(tree.Recorder().TakeLines(), FileLoadLines(tree));
}

// Whether another handle can read a locked byte range of `file`.
bool ReadsOfLockedRangesSucceed(const fs::path& file) {
    // Write sharing is needed because the caller's handle was opened for writing too; without it
    // this open would fail and say nothing about the lock.
    HANDLE reader =
        CreateFileW(Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // If the file cannot be opened, the answer is false and the caller goes on with its test
    // instead of skipping it.
    if (reader == INVALID_HANDLE_VALUE) {
        return false;
    }
    char byte = 0;
    DWORD got = 0;
    // Reads the byte at offset 0, which lies in the locked range. The count is checked as well,
    // since a read at the end of a file succeeds with 0 bytes.
    const bool read = ReadFile(reader, &byte, 1, &got, nullptr) && got == 1;
    CloseHandle(reader);
    return read;
}

TEST(ExtensionLoadTest, ReadFailingOnALockedRangeFailsTheLoadUntilUnlocked) {
    InstallTree tree;
    WriteListFile(tree, ".doc\n.pdf\n");
    const fs::path file = tree.PimDir() / "extlist.dat";
    // Opens freely, but reading the locked bytes through another handle fails.
    HANDLE locker = CreateFileW(Wide(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locker, INVALID_HANDLE_VALUE);
    // Locks 100 bytes from offset 0. The file has only 10, but a range may reach past the end, so
    // all of it is covered.
    ASSERT_TRUE(LockFile(locker, 0, 0, 100, 0));
    if (ReadsOfLockedRangesSucceed(file)) {
        // Wine keeps byte-range locks without enforcing them on reads.
        UnlockFile(locker, 0, 0, 100, 0);
        // GTEST_SKIP returns from the test, so the lock and the handle are given up before it.
        CloseHandle(locker);
        GTEST_SKIP() << "locked ranges can be read here";
    }
    ExtensionList list;

    // The open succeeds and the read fails, which has to fail the whole load: no entries are kept
    // and the defaults are not used.
    EXPECT_FALSE(list.LoadExtensionList());
    EXPECT_FALSE(list.IsLoaded());
    EXPECT_TRUE(list.Extensions().empty());
    EXPECT_EQ(tree.Recorder().TakeLines(), std::vector<LogLine>{LoadFailedLine(tree)});

    // The range has to be the one that was locked, since Windows does not unlock part of a locked
    // region.
    UnlockFile(locker, 0, 0, 100, 0);
    CloseHandle(locker);
    EXPECT_TRUE(list.LoadExtensionList());
    EXPECT_EQ(list.Extensions(), (std::vector<std::u16string>{u".doc", u".pdf"}));
    EXPECT_EQ(tree.Recorder().TakeLines(), FileLoadLines(tree));
}

// The file's bytes are text in the calling thread's ANSI code page.
struct CodePageCase {
    const char* name;
    // Set as the thread's locale, which decides the ANSI code page used for the file's bytes.
    LANGID language;
    std::u16string entry;      // ".\xC4\xE4" in that code page
    std::u16string otherCase;  // the same letters in the other case
};

class ExtensionCodePageTest : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(ExtensionCodePageTest, EntryIsReadInTheThreadCodePage) {
    const CodePageCase& c = GetParam();
    InstallTree tree;
    WriteListFile(tree, ".\xC4\xE4\n");
    // Saved so that the locale is changed for the load alone and is back before any expectation is
    // checked.
    const LCID previous = GetThreadLocale();
    ASSERT_TRUE(SetThreadLocale(MAKELCID(c.language, SORT_DEFAULT)));
    ExtensionList list;
    const bool loaded = list.LoadExtensionList();
    SetThreadLocale(previous);

    EXPECT_TRUE(loaded);
    EXPECT_EQ(list.Extensions(), std::vector<std::u16string>{c.entry});
    // The locale is already restored here, so the check works on the entry decoded during the load
    // and does not read the bytes again.
    EXPECT_TRUE(list.IsDecoyExtension((u"C:\\w\\a" + c.entry + u".exe").c_str()));
    // Letters outside A to Z are compared as they are.
    EXPECT_FALSE(list.IsDecoyExtension((u"C:\\w\\a" + c.otherCase + u".exe").c_str()));
}

// The same two bytes, C4 and E4, are a capital and a small letter in both code pages, but
// different letters: U+0414 and U+0434 in 1251, U+00C4 and U+00E4 in 1252. The other case swaps
// the two, so it differs in both positions.
INSTANTIATE_TEST_SUITE_P(
    CodePages, ExtensionCodePageTest,
    ::testing::Values(CodePageCase{"Cp1251", MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA),
                                   u".\u0414\u0434", u".\u0434\u0414"},
                      CodePageCase{"Cp1252", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN),
                                   u".\u00C4\u00E4", u".\u00E4\u00C4"}),
    [](const auto& info) { return std::string(info.param.name); });

#else

TEST(ExtensionLoadTest, FailingReadFailsTheLoad) {
    InstallTree tree;
    // Reading this process's memory at offset 0 fails (nothing is mapped
    // there), after an open that succeeds.
    fs::create_symlink("/proc/self/mem", tree.PimDir() / "extlist.dat");
    ExtensionList list;

    // The failing read must not pass for an empty file, which would load successfully with no
    // entries.
    EXPECT_FALSE(list.LoadExtensionList());
    EXPECT_FALSE(list.IsLoaded());
    EXPECT_TRUE(list.Extensions().empty());
    EXPECT_EQ(tree.Recorder().TakeLines(), std::vector<LogLine>{LoadFailedLine(tree)});
}

#endif

// The extension check inside Detect: bit 1, the first check.
class ExtensionDetectTest : public ::testing::Test {
  protected:
    // The icon object answers 1, so every icon check leaves a finding whose place in the log shows
    // the order of the checks.
    void SetUp() override {
        m_tree.InstallIconModule(IconKind::kScriptable);
        m_tree.Icon().Configure(ICON_GRANT, 1);
        // The detector is a plain member, not one made by the module's create function, so the
        // fixture loads the icon module itself. The assertion stops a test whose icon check could
        // not run.
        ASSERT_TRUE(m_detector.LoadIconModule());
        // Drops the lines of the load, so that each test sees the lines of its own Detect calls
        // alone.
        m_tree.Recorder().TakeLines();
    }

    int32_t Detect(const std::u16string& path, int32_t selection) {
        return m_detector.Detect(reinterpret_cast<const VornChar*>(path.c_str()), selection);
    }

    // Declared before the detector, so the install is there when the detector is built and
    // outlives it.
    InstallTree m_tree;
    CDetectFakerImpl m_detector;
};

TEST_F(ExtensionDetectTest, ExtensionCheckRunsBeforeTheIconCheck) {
    const std::u16string path = m_tree.WriteFile("report.doc.exe", "x");

    // 1 | 2 = 3. As the result is not 0, no closing "nothing found" line follows.
    EXPECT_EQ(Detect(path, DF_EXTENSION | DF_ICON), DF_EXTENSION | DF_ICON);

    EXPECT_EQ(m_tree.Recorder().TakeLines(),
              Concat({DefaultLoadLines(),
                      {Line(LOG_INFO, u"检测到扩展诱骗行为,file=%s\n", path),
                       Line(LOG_INFO, u"检测到图标诱骗行为,file=%s\n", path)}}));
}

TEST_F(ExtensionDetectTest, EveryCheckSelectedStartsWithTheExtensionCheck) {
    const std::u16string path = m_tree.WriteFile("invoice.pdf.exe", "x");

    // The mask leaves out bits 4 and 8, because this test is about the first two checks and not
    // about what the others make of a one-byte file.
    EXPECT_EQ(Detect(path, DF_ALL) & (DF_EXTENSION | DF_ICON), DF_EXTENSION | DF_ICON);

    const std::vector<LogLine> lines = m_tree.Recorder().TakeLines();
    // Guards the `begin() + 4` below, which must not pass the end of the vector.
    ASSERT_GE(lines.size(), 4u);
    // The first four lines are the two of the list load, then the extension finding, then the icon
    // finding. Lines of the later checks are not compared.
    EXPECT_EQ(std::vector<LogLine>(lines.begin(), lines.begin() + 4),
              Concat({DefaultLoadLines(),
                      {Line(LOG_INFO, u"检测到扩展诱骗行为,file=%s\n", path),
                       Line(LOG_INFO, u"检测到图标诱骗行为,file=%s\n", path)}}));
}

TEST_F(ExtensionDetectTest, ListIsLoadedOnTheFirstExtensionCheckOnly) {
    // The name has no dot, so the extension check has nothing to match and both runs end with the
    // closing line.
    const std::u16string plain = m_tree.WriteFile("notes", "x");
    const LogLine notFound = Line(LOG_INFO, u"未检测到扩展诱骗行为,file=%s\n", plain);
    const LogLine noAnomaly = Line(LOG_INFO, u"未检测到异常,file=%s\n", plain);

    // No extension check, and a path that does not exist: no load.
    EXPECT_EQ(Detect(plain, 0), 0);
    // The missing file ends the call before any check and without a line, so the one line below
    // comes from the call with selection 0.
    EXPECT_EQ(Detect(plain + u".doc.missing", DF_EXTENSION), 0);
    EXPECT_EQ(m_tree.Recorder().TakeLines(), std::vector<LogLine>{noAnomaly});

    EXPECT_EQ(Detect(plain, DF_EXTENSION), 0);
    EXPECT_EQ(Detect(plain, DF_EXTENSION), 0);
    // The load lines appear once, ahead of the first result; the second Detect goes straight to
    // its check.
    EXPECT_EQ(m_tree.Recorder().TakeLines(),
              Concat({DefaultLoadLines(), {notFound, noAnomaly, notFound, noAnomaly}}));
}

TEST_F(ExtensionDetectTest, UnreadableListFindsNothingAndIsRetriedByEveryCheck) {
    const std::u16string path = m_tree.WriteFile("report.doc.exe", "x");
    fs::create_directory(m_tree.PimDir() / "extlist.dat");
    // An unreadable list does not end Detect: the check reports "not found", and the closing line
    // follows because the result is 0.
    const std::vector<LogLine> failed = {LoadFailedLine(m_tree),
                                         Line(LOG_INFO, u"未检测到扩展诱骗行为,file=%s\n", path),
                                         Line(LOG_INFO, u"未检测到异常,file=%s\n", path)};

    EXPECT_EQ(Detect(path, DF_EXTENSION), 0);
    EXPECT_EQ(Detect(path, DF_EXTENSION), 0);
    EXPECT_EQ(m_tree.Recorder().TakeLines(), Concat({failed, failed}));

    fs::remove(m_tree.PimDir() / "extlist.dat");
    WriteListFile(m_tree, ".doc\n");
    // The same detector picks up the new file, since a failed load leaves the list unloaded and
    // open to another attempt.
    EXPECT_EQ(Detect(path, DF_EXTENSION), DF_EXTENSION);
    EXPECT_EQ(
        m_tree.Recorder().TakeLines(),
        Concat({FileLoadLines(m_tree), {Line(LOG_INFO, u"检测到扩展诱骗行为,file=%s\n", path)}}));
}

}  // namespace
}  // namespace vorn::test
