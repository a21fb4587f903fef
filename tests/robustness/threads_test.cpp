// Several threads, each with a detector of its own, run Detect(DF_ALL) on the
// same files from the moment the process writes its first log line: one log
// client loads the logging DLL and asks it for one writer, and every line
// arrives once, whole, in each thread's own order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../companions/icon_control.h"
#include "../companions/recorder_control.h"
#include "install_tree.h"
#include "logging/log.h"
#include "module_host.h"
#include "pe_builder.h"

namespace vorn::test {
namespace {

using vorn::pe::PeBuilder;

constexpr int kThreads = 6;
constexpr int kRounds = 20;

const VornChar* Arg(const std::u16string& path) {
    return reinterpret_cast<const VornChar*>(path.c_str());
}

bool EndsWith(const std::u16string& text, const std::u16string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The files every thread examines, each as the thread spells its path: the
// same file, with as many ".\" before its name as the thread's number, so
// that each line names the thread that wrote it.
struct ThreadFiles {
    std::u16string bound;     // flagged for its extension, entry point and second image
    std::u16string plain;     // flagged for nothing
    std::u16string tooShort;  // too short for any header
    std::u16string missing;   // not there: Detect writes nothing

    // What one Detect(DF_ALL) of each file writes, in order (icon answer 0).
    std::vector<LogLine> RoundLines() const {
        return {
            Line(LOG_INFO, u"检测到扩展诱骗行为,file=%s\n", bound),
            Line(LOG_INFO, u"未检测到图标诱骗行为,file=%s\n", bound),
            Line(LOG_INFO, u"GetPeInfo成功！Path: %s\n", bound),
            Line(LOG_INFO, u"存在PE入口点异常！Path: %s\n", bound),
            Line(LOG_INFO, u"检测到PE入口点异常,file=%s\n", bound),
            Line(LOG_INFO, u"检测到第二个PE头！\n"),
            Line(LOG_INFO, u"检测到PE捆绑行为！Path: %s\n", bound),
            Line(LOG_INFO, u"检测PE捆绑行为,file=%s\n", bound),

            Line(LOG_INFO, u"未检测到扩展诱骗行为,file=%s\n", plain),
            Line(LOG_INFO, u"未检测到图标诱骗行为,file=%s\n", plain),
            Line(LOG_INFO, u"GetPeInfo成功！Path: %s\n", plain),
            Line(LOG_INFO, u"PE入口点正常！Path: %s\n", plain),
            Line(LOG_INFO, u"未检测到PE入口点异常,file=%s\n", plain),
            Line(LOG_INFO, u"未检测到第二个PE头！\n"),
            Line(LOG_INFO, u"未检测到PE捆绑行为！Path: %s\n", plain),
            Line(LOG_INFO, u"未检测PE捆绑行为,file=%s\n", plain),
            Line(LOG_INFO, u"未检测到异常,file=%s\n", plain),

            Line(LOG_INFO, u"未检测到扩展诱骗行为,file=%s\n", tooShort),
            Line(LOG_INFO, u"未检测到图标诱骗行为,file=%s\n", tooShort),
            Line(LOG_ERROR, u"GetPeInfo失败！Path: %s\n", tooShort),
            Line(LOG_INFO, u"未检测到PE入口点异常,file=%s\n", tooShort),
            Line(LOG_INFO, u"未检测到PE捆绑行为！Path: %s\n", tooShort),
            Line(LOG_INFO, u"未检测PE捆绑行为,file=%s\n", tooShort),
            Line(LOG_INFO, u"未检测到异常,file=%s\n", tooShort),
        };
    }

    bool Names(const LogLine& line) const {
        for (const std::u16string* path : {&bound, &plain, &tooShort, &missing}) {
            if (EndsWith(line.text, *path + u"\n")) {
                return true;
            }
        }
        return false;
    }
};

bool ByLevelAndText(const LogLine& a, const LogLine& b) {
    return a.level != b.level ? a.level < b.level : a.text < b.text;
}

TEST(ThreadsTest, DetectorsOnManyThreadsShareOneLogClientAndLoseNoLine) {
    InstallTree tree;
    tree.Recorder().Configure(RECORDER_GRANT_V2);
    tree.InstallIconModule(IconKind::kScriptable);
    tree.Icon().Configure(ICON_GRANT, 0);
    // Raw data after the section table, so that the second-header scan runs.
    const auto plain = [] {
        return PeBuilder::Image32().Section(0x1000, 0x100, "code").Section(0x2000, 0x100, "data");
    };
    tree.WriteFile("bound.doc.exe", plain().EntryPoint(0x2010).AppendImage(plain()).Build());
    tree.WriteFile("plain.exe", plain().Build());
    tree.WriteFile("short.bin", "MZ");
    const std::u16string folder = ProductPath(tree.Scratch() / "files") + u"\\";

    std::vector<ThreadFiles> files(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        std::u16string dir = folder;
        for (int k = 0; k < t; ++k) {
            dir += u".\\";
        }
        files[t] = {dir + u"bound.doc.exe", dir + u"plain.exe", dir + u"short.bin",
                    dir + u"missing.exe"};
    }

    ModuleHost host;
    std::atomic<int> ready{0};
    std::vector<std::vector<int32_t>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            // Creating the detector writes the process's first line.
            IDetectFaker* detector = nullptr;
            if (host.create(&detector) != 1) {
                return;
            }
            const ThreadFiles& mine = files[t];
            for (int round = 0; round < kRounds; ++round) {
                for (const std::u16string* path :
                     {&mine.bound, &mine.plain, &mine.tooShort, &mine.missing}) {
                    results[t].push_back(detector->Detect(Arg(*path), DF_ALL));
                }
            }
            host.release(detector);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    EXPECT_EQ(tree.Recorder().FactoryCalls(), std::vector<int32_t>{2});
    const std::vector<LogLine> lines = tree.Recorder().Lines();
    std::vector<LogLine> expected;
    for (int t = 0; t < kThreads; ++t) {
        std::vector<int32_t> answers;
        for (int round = 0; round < kRounds; ++round) {
            answers.insert(answers.end(), {DF_EXTENSION | DF_ENTRYPOINT | DF_BIND, 0, 0, 0});
        }
        EXPECT_EQ(results[t], answers) << "thread " << t;

        // Each thread's lines that name its files, in the order it wrote them.
        std::vector<LogLine> own;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(own),
                     [&](const LogLine& line) { return files[t].Names(line); });
        std::vector<LogLine> ownExpected;
        const std::vector<LogLine> round = files[t].RoundLines();
        for (int r = 0; r < kRounds; ++r) {
            std::copy_if(round.begin(), round.end(), std::back_inserter(ownExpected),
                         [&](const LogLine& line) { return files[t].Names(line); });
            expected.insert(expected.end(), round.begin(), round.end());
        }
        EXPECT_EQ(own, ownExpected) << "thread " << t;

        expected.push_back(Line(LOG_INFO, u"加载模块VornDetectIcon.dll成功！"));
        expected.push_back(Line(LOG_INFO, u"扩展名列表配置文件不存在，加载默认扩展名列表！\n"));
        expected.push_back(Line(LOG_INFO, u"扩展名列表加载完成！\n"));
    }
    // Every line once, the ones that name no file included.
    std::vector<LogLine> all = lines;
    std::sort(all.begin(), all.end(), ByLevelAndText);
    std::sort(expected.begin(), expected.end(), ByLevelAndText);
    EXPECT_EQ(all.size(), expected.size());
    EXPECT_TRUE(all == expected);
}

}  // namespace
}  // namespace vorn::test
