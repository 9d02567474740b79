#include "common/ChannelPosix.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
// Reads what is there. Given `handed`, keeps any descriptors that came with
// it there: only the worker takes descriptors, from the program. Without,
// the read takes no control data, so the kernel closes any descriptor a
// worker sent along. A worker run by hand may read a plain file or a pipe
// instead of a socket.
ssize_t ReadMessage(int fd, char* buffer, size_t size, std::vector<int>* handed)
{
    if (!handed)
    {
        const ssize_t n = recv(fd, buffer, size, 0);
        return n < 0 && errno == ENOTSOCK ? read(fd, buffer, size) : n;
    }
    iovec bytes{buffer, size};
    alignas(cmsghdr) char control[CMSG_SPACE(kMostHanded * sizeof(int))];
    msghdr message{};
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == ENOTSOCK)
        return read(fd, buffer, size);
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); n >= 0 && part; part = CMSG_NXTHDR(&message, part))
        if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_RIGHTS)
        {
            const size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i)
            {
                int descriptor;
                std::memcpy(&descriptor, CMSG_DATA(part) + i * sizeof(int), sizeof descriptor);
                handed->push_back(descriptor);
            }
        }
    return n;
}
} // namespace

// Both sides write through here. A socket is written with MSG_NOSIGNAL so
// that a peer that is gone is an error to report, not a SIGPIPE that ends
// the writer; the worker run by hand may have a plain file or terminal.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK)
            n = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Both sides read through here; a negative wait waits as long as it takes.
ChannelRead ReadAvailable(int fd, std::string& into, int waitMilliseconds, std::vector<int>* handed)
{
    pollfd watch{fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&watch, 1, waitMilliseconds)) < 0 && errno == EINTR)
        continue;
    if (ready < 0)
        return ChannelRead::Failed;
    if (ready == 0)
        return ChannelRead::Quiet;
    char buffer[4096];
    ssize_t n;
    while ((n = ReadMessage(fd, buffer, sizeof buffer, handed)) < 0 && errno == EINTR)
        continue;
    if (n < 0)
        return ChannelRead::Failed;
    if (n == 0)
        return ChannelRead::Closed;
    into.append(buffer, static_cast<size_t>(n));
    return ChannelRead::Data;
}
