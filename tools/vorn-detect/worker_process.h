// Worker processes of the scanner: this same program started again with
// "--worker-pipes", and the two pipes between it and the scanner. Spawning
// knows processes and handles, not what travels over them (protocol.h). One
// implementation per target: posix_spawn natively, CreateProcessW on Windows,
// never a shell.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorn::scan {

// Reads and writes whole frames over a pipe pair.
class FramePipes {
  public:
    FramePipes() = default;
    ~FramePipes();
    FramePipes(const FramePipes&) = delete;
    FramePipes& operator=(const FramePipes&) = delete;

    // Writes a frame made by protocol.h; false when the other side is gone.
    bool Send(const std::string& frame);
    // Reads one frame's body; false at the end of the pipe, on a failed read
    // or for a frame over the protocol's limit.
    bool Receive(std::string& body);

    // Takes the two ends (descriptors or handles), closing any held before.
    void Adopt(intptr_t readEnd, intptr_t writeEnd);

  private:
    void Close() noexcept;
    bool ReadExactly(void* buffer, size_t size);
    intptr_t m_read = -1;
    intptr_t m_write = -1;
};

class WorkerProcess {
  public:
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // Starts this program with `arguments` (UTF-8 on Windows) and
    // "--worker-pipes" naming the child's ends; null with `error` when it
    // cannot be started.
    static std::unique_ptr<WorkerProcess> Start(const std::vector<std::string>& arguments,
                                                std::string& error);

    FramePipes& Pipes() { return m_pipes; }

    // Ends the process at once. Safe from another thread, also while one is
    // blocked in Receive (which then fails), and after the process ended.
    void Kill();
    // Waits for the process to end and says how it ended ("exit status 3",
    // "killed by signal 11 (Segmentation fault)", "exception 0xc0000005").
    std::string Wait();

  private:
    WorkerProcess() = default;
    FramePipes m_pipes;
    std::mutex m_mutex;  // guards the process against Kill after Wait
    intptr_t m_process = -1;
    bool m_ended = false;
    std::string m_howEnded;
};

// The worker's side: its ends of the pipes, from the value of
// "--worker-pipes". False when the value names none.
bool WorkerPipesFromArgument(const std::string& value, std::unique_ptr<FramePipes>& pipes);

}  // namespace vorn::scan
