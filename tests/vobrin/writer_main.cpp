// vobrin_test_writer DLL NAME COUNT LEVEL MODE: a process of its own that
// loads the logging DLL by path and writes COUNT lines of LEVEL through its
// writer, each "<NAME> line=<n> <padding>" (n from 0), then ends as MODE says:
//   return   returns from main;
//   parked   leaves a second thread blocked for good and calls exit(), so
//            that on Windows ExitProcess kills that thread (and the DLL's
//            own) before the DLL is told;
//   threads  writes from four threads at once, named "<NAME>t<k>", COUNT
//            lines each, then returns.
// Exit status 0 when every Write succeeded.
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "companion_module.h"
#include "logging/log_writer.h"
#include "writer_lines.h"

namespace {

using vorn::test::CompanionModule;

bool WriteLines(ILogWriter* writer, const std::string& name, int count, int32_t level) {
    bool ok = true;
    for (int n = 0; n < count; ++n) {
        const std::u16string text = vorn::test::WriterLineText(name, n);
        ok = writer->Write(level, u"VornDetectFacker", text.c_str()) != 0 && ok;
    }
    return ok;
}

int Run(const vorn::test::fs::path& dll, const std::string& name, int count, int32_t level,
        const std::string& mode) {
    static const CompanionModule module(dll);
    ILogWriter* writer = nullptr;
    if (module.Function<PFN_LOG_CREATE_OBJECT>("CreateObject")(&writer, 2) == 0) {
        return 3;
    }
    if (mode == "threads") {
        std::vector<std::thread> threads;
        std::vector<char> results(4, 0);
        for (size_t k = 0; k < results.size(); ++k) {
            threads.emplace_back([&, k] {
                results[k] = WriteLines(writer, name + "t" + std::to_string(k), count, level);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (char result : results) {
            if (result == 0) {
                return 1;
            }
        }
        return 0;
    }
    const bool ok = WriteLines(writer, name, count, level);
    if (mode == "parked") {
        // Never destroyed: the thread waits on them while the process ends.
        auto* mutex = new std::mutex;
        auto* never = new std::condition_variable;
        std::thread([mutex, never] {
            std::unique_lock<std::mutex> lock(*mutex);
            never->wait(lock, [] { return false; });
        }).detach();
        std::exit(ok ? 0 : 1);
    }
    return mode == "return" ? (ok ? 0 : 1) : 2;
}

}  // namespace

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) {
    auto arg = [&](int i) { return vorn::test::fs::path(argv[i]).string(); };
#else
int main(int argc, char** argv) {
    auto arg = [&](int i) { return std::string(argv[i]); };
#endif
    if (argc != 6) {
        return 2;
    }
    try {
        return Run(vorn::test::fs::path(argv[1]), arg(2), std::atoi(arg(3).c_str()),
                   std::atoi(arg(4).c_str()), arg(5));
    } catch (const std::exception&) {
        return 3;
    }
}
