/*
 * Checks LoopbackListener from the outside with real sockets: which addresses it serves, that its
 * port is exclusive, how it counts connections and when a send gives up. listen takes an acceptor,
 * which is called for a new connection and returns the reader that receives its bytes. The
 * reader's return value decides whether more is received, while answers are sent from separate
 * threads because sendAll and finish may wait.
 */
#include "platform/net/LoopbackListener.h"

#include "platform/net/RawHttpClient.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

using namespace std::chrono_literals;

namespace pelmora {
namespace {

using testing::RawHttpClient;

// Answers "<n>:<bytes>" once `n` bytes have arrived, from a thread of its own.
LoopbackListener::Acceptor echoAfter(std::size_t n) {
    return [n](std::shared_ptr<LoopbackConnection> connection) -> LoopbackListener::Reader {
        auto received = std::make_shared<std::string>();
        // Held weakly so that the reader does not keep its own connection alive. The sending
        // thread takes a strong reference for as long as it needs one.
        std::weak_ptr<LoopbackConnection> weak = connection;
        return [n, received, weak](const LoopbackListener::Received& in) {
            received->append(in.bytes);
            // With n = 3, "a" leaves 1 byte and asks for more; "bc" makes 3 and the answer is
            // "3:abc".
            if (received->size() < n) return LoopbackListener::Next::Receive;
            std::thread([connection = weak.lock(), text = std::to_string(n) + ":" + *received] {
                connection->sendAll(text, 5s);
                connection->finish(1s);
            }).detach();
            return LoopbackListener::Next::Stop;
        };
    };
}

TEST(LoopbackListener, ListensOnLoopbackOnly) {
    LoopbackListener listener({});
    // Port 0 lets the system choose a free port, and listen returns the one it got.
    auto port = listener.listen(0, echoAfter(3));
    ASSERT_NE(port, 0);

    RawHttpClient local(port);
    ASSERT_TRUE(local.connected());
    local.send("a");
    std::this_thread::sleep_for(5ms);
    local.send("bc");
    EXPECT_EQ(local.readAll(), "3:abc");

    // Another loopback address of the same machine is not served.
    EXPECT_FALSE(RawHttpClient(port, "127.0.0.2").connected());
}

TEST(LoopbackListener, PortCannotBeShared) {
    LoopbackListener listener({});
    auto port = listener.listen(0, echoAfter(1));

    // This socket asks for address and port reuse. Linux still refuses a port with a listener
    // unless that listener allowed sharing too.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Saved at once, since close may overwrite errno.
    int error = errno;
    ::close(fd);
    EXPECT_EQ(bound, -1);
    EXPECT_EQ(error, EADDRINUSE);

    EXPECT_THROW(LoopbackListener({}).listen(port, echoAfter(1)), std::system_error);
}

TEST(LoopbackListener, CountsConnectionsUntilTheyClose) {
    std::promise<std::size_t> countInReader;
    LoopbackListener listener({});
    LoopbackListener* self = &listener;
    auto port = listener.listen(0, [&](std::shared_ptr<LoopbackConnection>) {
        return [&, self](const LoopbackListener::Received& in) {
            // Taken while the connection is being finished, so it still counts as 1.
            if (in.finished) countInReader.set_value(self->openConnections());
            return LoopbackListener::Next::Receive;
        };
    });
    EXPECT_EQ(listener.openConnections(), 0u);
    {
        RawHttpClient client(port);
        client.shutdownWrite();
        EXPECT_EQ(client.readAll(), "");  // the reader ends on the finish, which closes it
    }
    EXPECT_EQ(countInReader.get_future().get(), 1u);
    EXPECT_EQ(listener.openConnections(), 0u);
}

TEST(LoopbackListener, SendGivesUpWhenThePeerDoesNotRead) {
    // Shared with the detached thread, so the promise lives until set_value has returned.
    auto sent = std::make_shared<std::promise<bool>>();
    auto result = sent->get_future();
    LoopbackListener listener({});
    auto port = listener.listen(0, [sent](std::shared_ptr<LoopbackConnection> connection) {
        std::thread([sent, connection] {
            // 64 MiB is more than the socket buffers take, so with a client that never reads,
            // sendAll waits until its 200 ms run out.
            sent->set_value(connection->sendAll(std::string(64 << 20, 'x'), 200ms));
        }).detach();
        return LoopbackListener::Reader();
    });
    RawHttpClient client(port);
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(result.get());
}

}  // namespace
}  // namespace pelmora
