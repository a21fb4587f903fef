// Out of memory at each allocation of three first calls: CreateObject in a
// fresh process, a detector's first Detect(DF_ALL) with the list file present,
// and the process's first log line. The n-th allocation of the call fails
// (alone, or with every one after it), for n from 0 until the call no longer
// reaches it. Each n runs in a process of its own (a death test), so that each
// meets the process state the first call meets. Whatever fails, nothing may
// leave the module, no file may stay open, and the next call must work in
// full.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "../companions/icon_control.h"
#include "../companions/recorder_control.h"
#include "failing_allocator.h"
#include "install/install_dirs.h"
#include "install_tree.h"
#include "logging/log.h"
#include "open_handles.h"
#include "pe_builder.h"
#include "vorn/detect_faker.h"

// Under AddressSanitizer each child also looks for leaks.
#if defined(__SANITIZE_ADDRESS__)
#define VORN_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_LEAK_CHECK 1
#endif
#endif
#if defined(VORN_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

namespace vorn::test {
namespace {

using vorn::pe::PeBuilder;

// How a child process ends.
enum ChildExit : int {
    kFailedAndRecovered = 0,  // the allocation failed; every check held
    kViolation = 1,           // a check did not hold (the reason is on stderr)
    kNeverFailed = 3,         // the call made fewer allocations than n
};

// Every bit: a decoy extension, an icon the icon module flags, an entry point
// in the second section and an image appended.
constexpr int32_t kAllFound = DF_EXTENSION | DF_ICON | DF_ENTRYPOINT | DF_BIND;

[[noreturn]] void Finish(int code) {
    std::fflush(stderr);
    std::_Exit(code);
}

void Require(bool holds, const char* what) {
    if (!holds) {
        StopFailingAllocations();
        std::fprintf(stderr, "violated: %s\n", what);
        Finish(kViolation);
    }
}

const VornChar* Arg(const std::u16string& path) {
    return reinterpret_cast<const VornChar*>(path.c_str());
}

// An install with the recording logging DLL, the icon module flagging every
// file, a list file, and an examined file that every check flags.
struct Scene {
    Scene() {
        // The runtime's first exception sets up state of its own for good
        // (under Wine a handle too): set up before anything is counted.
        try {
            throw std::bad_alloc();
        } catch (const std::bad_alloc&) {
        }
        tree.InstallIconModule(IconKind::kScriptable);
        // Loaded by the test first: the module's own loads only count up.
        tree.Icon().Configure(ICON_GRANT, 1);
        tree.Recorder().Configure(RECORDER_GRANT_V2);
        WriteBytes(tree.PimDir() / "extlist.dat",
                   ".txt\r\n.doc\r\n.portable-document\r\n.spreadsheet-xlsx\r\n");
        sample = tree.WriteFile("invoice.doc.exe",
                                PeBuilder::Image32()
                                    .Section(0x1000, 0x100)
                                    .Section(0x2000, 0x100)
                                    .EntryPoint(0x2010)
                                    .AppendImage(PeBuilder::Image32().Section(0x1000, 0x10))
                                    .Build());
        sampleFile = tree.Scratch() / "files" / "invoice.doc.exe";
    }

    // The lines of a Detect(DF_ALL) of the sample on a detector whose list is
    // loaded.
    std::vector<LogLine> DetectLines() const {
        return {Line(LOG_INFO, u"检测到扩展诱骗行为,file=%s\n", sample),
                Line(LOG_INFO, u"检测到图标诱骗行为,file=%s\n", sample),
                Line(LOG_INFO, u"GetPeInfo成功！Path: %s\n", sample),
                Line(LOG_INFO, u"存在PE入口点异常！Path: %s\n", sample),
                Line(LOG_INFO, u"检测到PE入口点异常,file=%s\n", sample),
                Line(LOG_INFO, u"检测到第二个PE头！\n"),
                Line(LOG_INFO, u"检测到PE捆绑行为！Path: %s\n", sample),
                Line(LOG_INFO, u"检测PE捆绑行为,file=%s\n", sample)};
    }
    // The same, with the list's loading first.
    std::vector<LogLine> FirstDetectLines() const {
        std::vector<LogLine> lines = {Line(LOG_INFO, u"扩展名列表配置文件加载完成！Path: %s\n",
                                           tree.ModuleEngineDir() + u"pim\\extlist.dat"),
                                      Line(LOG_INFO, u"扩展名列表加载完成！\n")};
        const std::vector<LogLine> rest = DetectLines();
        lines.insert(lines.end(), rest.begin(), rest.end());
        return lines;
    }

    InstallTree tree;
    std::u16string sample;
    fs::path sampleFile;
};

// Two lookups are made once per process: the engine directory (fixed at its
// first computation) and the logging DLL (loaded when the log client is
// made). On Windows neither allocates in the module outside what fails
// loudly. The native stand-ins of the registry, the path test and the module
// loader build native names, and an allocation failing there counts as a key
// that does not open or a file that is not there, as a failing RegOpenKeyExW
// or LoadLibraryW would: the process then runs without its install (no icon
// module, no list file) or without its logging DLL for good, and that is what
// the later calls must then give.
bool OnlyNativelyLost(const char* what) {
#if defined(_WIN32)
    Require(false, what);
#else
    (void)what;
#endif
    return false;
}

bool InstallFound(const Scene& scene) {
    const std::u16string engineDir = GetEngineDir();
    if (engineDir == scene.tree.ModuleEngineDir()) {
        return true;
    }
    Require(engineDir == u"\\Kelda\\", "without an install the engine directory is \\Kelda\\");
    return OnlyNativelyLost("the install is found");
}

// Whether the log client got its writer: one log client asked the logging
// DLL for one writer, or (natively) the DLL was never loaded and no line
// was ever written.
bool LoggingFound(Scene& scene) {
    const std::vector<int32_t> calls = scene.tree.Recorder().FactoryCalls();
    if (calls == std::vector<int32_t>{2}) {
        return true;
    }
    Require(calls.empty(), "one log client asked the logging DLL for one writer");
    Require(scene.tree.Recorder().Lines().empty(), "without a writer no line is written");
    return OnlyNativelyLost("the logging DLL is loaded");
}

// What Detect(DF_ALL) finds in the sample: without the install there is no
// icon module, and the default list holds ".doc" too.
int32_t AllFound(const Scene& scene) {
    return InstallFound(scene) ? kAllFound : kAllFound & ~DF_ICON;
}

// A detector made and tried with nothing failing.
void RequireWorkingDetector(Scene& scene) {
    IDetectFaker* detector = nullptr;
    Require(CreateObject(&detector) == 1 && detector != nullptr, "a later CreateObject works");
    Require(detector->Detect(Arg(scene.sample), DF_ALL) == AllFound(scene),
            "a later Detect finds all");
    Require(ReleaseObject(detector) == 1, "a later ReleaseObject works");
}

int CreateObjectFails(Scene& scene, long n, AllocationFailure mode) {
    IDetectFaker* const untouched = reinterpret_cast<IDetectFaker*>(&scene);
    IDetectFaker* detector = untouched;
    const long handles = OpenHandleCount();
    bool threw = false;
    int32_t created = -1;
    FailAllocation(n, mode);
    try {
        created = CreateObject(&detector);
    } catch (...) {
        threw = true;
    }
    StopFailingAllocations();
    const bool failed = AllocationHasFailed();
    Require(!threw, "no exception leaves CreateObject");
    Require(created == 0 || created == 1, "CreateObject answers 0 or 1");
    Require(created == 1 ? detector != nullptr && detector != untouched : detector == untouched,
            "a detector is handed out exactly when CreateObject answers 1");
    Require(OpenHandleCount() == handles, "CreateObject leaves no handle open");
    if (created == 1) {
        // Its icon module may have failed to load; Detect tries again.
        Require(detector->Detect(Arg(scene.sample), DF_ALL) == AllFound(scene),
                "the detector made under the failure works");
        Require(ReleaseObject(detector) == 1, "the detector made under the failure is released");
    }
    RequireWorkingDetector(scene);
    LoggingFound(scene);
    return failed ? kFailedAndRecovered : kNeverFailed;
}

int FirstDetectFails(Scene& scene, long n, AllocationFailure mode) {
    IDetectFaker* detector = nullptr;
    Require(CreateObject(&detector) == 1, "CreateObject works before the failure");
    scene.tree.Recorder().TakeLines();
    const long handles = OpenHandleCount();
    bool threw = false;
    int32_t found = -1;
    FailAllocation(n, mode);
    try {
        found = detector->Detect(Arg(scene.sample), DF_ALL);
    } catch (...) {
        threw = true;
    }
    StopFailingAllocations();
    const bool failed = AllocationHasFailed();
    Require(!threw, "no exception leaves Detect");
    Require(found >= 0 && (found & ~kAllFound) == 0, "Detect answers only bits that are there");
    Require(NobodyHoldsOpen(scene.sampleFile), "the examined file is closed");
    Require(NobodyHoldsOpen(scene.tree.PimDir() / "extlist.dat"), "the list file is closed");
    Require(OpenHandleCount() == handles, "Detect leaves no handle open");

    // The same detector, whatever the failure left of its list.
    scene.tree.Recorder().TakeLines();
    Require(detector->Detect(Arg(scene.sample), DF_ALL) == kAllFound, "the next Detect finds all");
    const std::vector<LogLine> lines = scene.tree.Recorder().TakeLines();
    Require(lines == scene.DetectLines() || lines == scene.FirstDetectLines(),
            "the next Detect writes every line of a detector's first or later Detect");
    Require(ReleaseObject(detector) == 1, "the detector is released");
    return failed ? kFailedAndRecovered : kNeverFailed;
}

int FirstLogLineFails(Scene& scene, long n, AllocationFailure mode) {
    std::u16string path = u"C:\\";
    while (path.size() < 3000) {
        path += u"文件夹\\";
    }
    path += u"x.exe";
    const LogLine line = Line(LOG_ERROR, u"GetPeInfo失败！Path: %s\n", path);
    const long handles = OpenHandleCount();
    bool threw = false;
    FailAllocation(n, mode);
    try {
        Log(LOG_ERROR, kLogModule, u"GetPeInfo失败！Path: %s\n", path.c_str());
    } catch (...) {
        threw = true;
    }
    StopFailingAllocations();
    const bool failed = AllocationHasFailed();
    Require(!threw, "no exception leaves Log");
    const std::vector<LogLine> written = scene.tree.Recorder().Lines();
    Require(written.empty() || written == std::vector<LogLine>{line},
            "the line is written whole or not at all");
    Require(OpenHandleCount() == handles, "the log call leaves no handle open");

    LogInfo(kLogModule, u"扩展名列表加载完成！\n");
    std::vector<LogLine> expected = written;
    if (LoggingFound(scene)) {
        expected.push_back(Line(LOG_INFO, u"扩展名列表加载完成！\n"));
    }
    Require(scene.tree.Recorder().Lines() == expected, "the next line is written");
    return failed ? kFailedAndRecovered : kNeverFailed;
}

struct SweepCase {
    const char* name;
    int (*scenario)(Scene&, long, AllocationFailure);
    AllocationFailure mode;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
    *os << c.name;
}

[[noreturn]] void RunChild(const SweepCase& c, long n) {
    int code = kViolation;
    {
        Scene scene;
        code = c.scenario(scene, n, c.mode);
    }
#if defined(VORN_LEAK_CHECK)
    // What the module keeps for the process stays reachable; anything else
    // the failure left behind is a leak.
    Require(__lsan_do_recoverable_leak_check() == 0, "no memory is leaked");
#endif
    Finish(code);
}

// Far more than any of the calls allocates.
constexpr long kSweepLimit = 5000;

class OomSweepTest : public ::testing::TestWithParam<SweepCase> {};

TEST_P(OomSweepTest, EveryFailedAllocationIsAbsorbed) {
    const SweepCase& c = GetParam();
    int code = kFailedAndRecovered;
    long n = 0;
    for (; code == kFailedAndRecovered && n < kSweepLimit; ++n) {
        EXPECT_EXIT(
            RunChild(c, n),
            [&code](int status) {
                code = ::testing::ExitedWithCode(kFailedAndRecovered)(status) ? kFailedAndRecovered
                       : ::testing::ExitedWithCode(kNeverFailed)(status)      ? kNeverFailed
                                                                              : kViolation;
                return code != kViolation;
            },
            "")
            << "allocation " << n << " failing";
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_EQ(code, kNeverFailed) << "the sweep did not reach the end of the call";
    // Each of these calls allocates: strings, the list, the section array.
    EXPECT_GT(n, 3);
    std::printf("%s: %ld allocations failed in turn\n", c.name, n - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, OomSweepTest,
    ::testing::Values(
        SweepCase{"CreateObjectOnce", CreateObjectFails, AllocationFailure::kOnce},
        SweepCase{"CreateObjectFromThenOn", CreateObjectFails, AllocationFailure::kFromThenOn},
        SweepCase{"FirstDetectOnce", FirstDetectFails, AllocationFailure::kOnce},
        SweepCase{"FirstDetectFromThenOn", FirstDetectFails, AllocationFailure::kFromThenOn},
        SweepCase{"FirstLogLineOnce", FirstLogLineFails, AllocationFailure::kOnce},
        SweepCase{"FirstLogLineFromThenOn", FirstLogLineFails, AllocationFailure::kFromThenOn}),
    [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn::test
