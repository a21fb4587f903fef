/*
 * Gives reads and writes on a client's socket a time limit. Both try the transfer at once without
 * blocking and turn to Wait, which polls, only when the socket is not ready. Reads go through
 * Receive, which on a Unix socket also gathers passed descriptors into passedFds.
 */
#include "server/socket_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vorn::detectd {

namespace {

// Waits for `events` on `fd`, or the stop signal when `stopFd` >= 0.
Io Wait(int fd, short events, int stopFd, std::chrono::milliseconds timeout) {
    // Fixed once, so interrupted polls do not extend the wait: 5000 ms interrupted after 2000
    // leaves 3000.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A negative timeout would make poll wait without limit. The cast rounds towards zero, so
        // a timeout of 0 normally still gets one look at the socket.
        if (left.count() < 0) {
            return Io::kTimedOut;
        }
        const int ready = ::poll(fds, stopFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return Io::kFailed;
        }
        if (ready == 0) {
            return Io::kTimedOut;
        }
        // Checked before the stop, so the client wins when both are ready. Hangups and errors
        // count as ready too; the receive or send that follows reports them.
        if (fds[0].revents != 0) {
            return Io::kOk;
        }
        return Io::kStopping;
    }
}

}  // namespace

ssize_t SocketIo::Receive(char* into, size_t most, int flags) {
    ssize_t got = 0;
    if (local) {
        // A descriptor passed with FILDES comes as ancillary data.
        iovec part{into, most};
        // Room for four descriptors in one receive, aligned because it is read as cmsghdr records.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        do {
            got = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC | flags);
        } while (got < 0 && errno == EINTR);
        if (got >= 0) {
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) {
                    continue;
                }
                // The length includes the header: on 64-bit Linux two descriptors give 24, less 16
                // for the header, over 4, which is 2.
                const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (size_t i = 0; i < count; ++i) {
                    int passed = -1;
                    // Copied bytewise, as CMSG_DATA need not be aligned for an int.
                    std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
                    passedFds.push_back(passed);
                }
            }
        }
    } else {
        do {
            got = ::recv(fd, into, most, flags);
        } while (got < 0 && errno == EINTR);
    }
    return got;
}

// `most` must be above 0, since a receive of no bytes returns 0 and would be taken for the
// client's end. `buffer` grows only on kOk.
Io SocketIo::ReadSome(std::string& buffer, size_t most, std::chrono::milliseconds timeout,
                      bool cutByStop) {
    // Read here and appended: growing `buffer` by `most` for each read would
    // clear that many bytes each time, most of them never written.
    thread_local std::vector<char> scratch;
    if (scratch.size() < most) {
        scratch.resize(most);
    }
    // What has come already is taken without a wait (a stream's chunks
    // usually follow its command at once); only when nothing has does the
    // read wait, within its time.
    ssize_t got = Receive(scratch.data(), most, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        const Io waited = Wait(fd, POLLIN, cutByStop ? stopFd : -1, timeout);
        if (waited != Io::kOk) {
            return waited;
        }
        got = Receive(scratch.data(), most, 0);
    }
    if (got <= 0) {
        return got == 0 ? Io::kClosed : Io::kFailed;
    }
    buffer.append(scratch.data(), static_cast<size_t>(got));
    return Io::kOk;
}

Io SocketIo::WriteAll(std::string_view data, std::chrono::milliseconds timeout) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a vanished reader into EPIPE instead of a SIGPIPE, which by default
        // ends the process.
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // No stop descriptor is given, so a stop does not cut a reply short. Each wait has the
            // full timeout: three waits of up to 5 s may take 15 s in all.
            const Io waited = Wait(fd, POLLOUT, -1, timeout);
            if (waited != Io::kOk) {
                return waited;
            }
            continue;
        }
        return errno == EPIPE || errno == ECONNRESET ? Io::kClosed : Io::kFailed;
    }
    return Io::kOk;
}

}  // namespace vorn::detectd
