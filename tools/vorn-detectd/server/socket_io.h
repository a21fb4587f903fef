// Reads and writes on a client's socket, each with a time limit, so that a
// client that stops sending or reading frees its connection. Every wait
// also watches the service's stop signal.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace vorn::detectd {

enum class Io : uint8_t {
    kOk,
    kClosed,    // the client ended its side
    kTimedOut,  // nothing came (or nothing could be sent) in time
    kStopping,  // the service is stopping (only for waits that may be cut)
    kFailed,
};

struct SocketIo {
    int fd = -1;
    bool local = false;  // a Unix socket: descriptors may come with the bytes
    int stopFd = -1;     // readable once the service stops
    // Descriptors that came with the bytes read (FILDES), in the order they
    // came: a client may send several FILDES in a session before it reads a
    // reply. The connection owns them.
    std::deque<int> passedFds;

    // Appends what arrives (at most `most` bytes) to `buffer`. `cutByStop`:
    // return kStopping when the service stops before anything came.
    Io ReadSome(std::string& buffer, size_t most, std::chrono::milliseconds timeout,
                bool cutByStop);
    // Sends all of `data`, waiting at most `timeout` for each part to go.
    Io WriteAll(std::string_view data, std::chrono::milliseconds timeout);

  private:
    // One recv (recvmsg on a Unix socket, keeping the descriptors that came).
    ssize_t Receive(char* into, size_t most, int flags);
};

}  // namespace vorn::detectd
