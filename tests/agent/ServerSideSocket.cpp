/*
 * Finds the server's end of a loopback connection by walking this process's open descriptors in
 * /proc/self/fd, then asks the kernel what that socket has received and what still waits in it. A
 * candidate is matched by its pair of ports, so the caller needs just its own descriptor and the
 * server's port. An unreadable directory or no match gives nullopt.
 */
#include "agent/ServerSideSocket.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace pelmora::testing {
namespace {

std::optional<sockaddr_in> address(int fd, bool peer) {
    sockaddr_in result{};
    socklen_t length = sizeof result;
    const int got = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&result), &length)
                         : ::getsockname(fd, reinterpret_cast<sockaddr*>(&result), &length);
    if (got != 0 || result.sin_family != AF_INET) return std::nullopt;
    return result;
}

}  // namespace

std::optional<std::uint64_t> bytesTakenByServer(int clientFd, std::uint16_t serverPort) {
    const auto client = address(clientFd, false);
    if (!client) return std::nullopt;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        struct stat info {};
        if (fd == clientFd || ::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        const auto own = address(fd, false);
        const auto peer = address(fd, true);
        // serverPort is in host order and needs ntohs; the two client ports are both in network
        // order and compare as they stand.
        if (!own || !peer || ntohs(own->sin_port) != serverPort ||
            peer->sin_port != client->sin_port)
            continue;
        tcp_info tcp{};
        socklen_t length = sizeof tcp;
        int unread = 0;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &tcp, &length) != 0 ||
            ::ioctl(fd, SIOCINQ, &unread) != 0)
            return std::nullopt;
        // For example, 100 bytes received with 30 unread means 70 were taken.
        return tcp.tcpi_bytes_received - static_cast<std::uint64_t>(unread);
    }
    return std::nullopt;
}

}  // namespace pelmora::testing
