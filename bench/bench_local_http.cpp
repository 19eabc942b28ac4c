// Round trip of one 1 KB POST over loopback: our local HTTP server against cpp-httplib's server,
// both hit by the same bare client (a new connection per request, as the bridge makes them).

#include "agent/LocalHTTPServer.h"

#include "../tests/platform/net/RawHttpClient.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <thread>

namespace {

using pelmora::LocalHTTPServer;
using pelmora::testing::RawHttpClient;

const std::string kReply = R"({"jsonrpc":"2.0","id":1,"result":{}})";

// The padding fills the body to exactly 1024 bytes: 57 of opening, 964 of x and the 3 that close
// the JSON. The headers come on top of that.
std::string postOf1KB() {
    std::string body = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":")";
    body += std::string(1024 - body.size() - 3, 'x');
    body += "\"}}";
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Authorization: Bearer token\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Connecting is part of each timed round trip. The request asks for the connection to be closed,
// which lets readAll run to the end of the stream. Bytes processed count the whole request,
// headers included, but not the reply.
void roundTrips(benchmark::State& state, std::uint16_t port) {
    const std::string request = postOf1KB();
    for (auto _ : state) {
        RawHttpClient client(port);
        client.send(request);
        auto reply = client.readAll();
        // The reply carries headers as well as the body, so anything shorter than the body alone
        // is a failed exchange.
        if (reply.size() < kReply.size()) state.SkipWithError("no reply");
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

void BM_LocalHTTPServer(benchmark::State& state) {
    LocalHTTPServer server([](LocalHTTPServer::Request) {
        return LocalHTTPServer::Response{200, {{"Content-Type", "application/json"}}, kReply};
    });
    roundTrips(state, server.start(0));
}
BENCHMARK(BM_LocalHTTPServer)->UseRealTime();

void BM_CppHttplibServer(benchmark::State& state) {
    httplib::Server server;
    server.Post("/mcp", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kReply, "application/json");
    });
    // Binding before the thread starts makes the port known here, while listen_after_bind then
    // blocks that thread.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    roundTrips(state, static_cast<std::uint16_t>(port));
    // stop() makes listen_after_bind return; joining first would wait for ever.
    server.stop();
    thread.join();
}
BENCHMARK(BM_CppHttplibServer)->UseRealTime();

}  // namespace
