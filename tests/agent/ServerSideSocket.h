#pragma once
// The server's end of a loopback connection made in this process, looked at from the test: how
// many bytes the server has taken from it. Kept apart from the sockets headers the clients use,
// whose TCP_INFO record is an older one.

#include <cstdint>
#include <optional>

namespace pelmora::testing {

// Bytes the server listening on `serverPort` has read from the connection whose client socket
// is `clientFd`: what reached the server's socket less what still waits there unread. None
// when that socket is no longer open.
std::optional<std::uint64_t> bytesTakenByServer(int clientFd, std::uint16_t serverPort);

}  // namespace pelmora::testing
