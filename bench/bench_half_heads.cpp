// A real client's wait for its answer while idle peers hold half-sent heads: the local HTTP
// server (the MCP endpoint's listener) with 500 such peers connected first, beside the same
// request with none. Each round starts a fresh server; only the real client's round trip, from
// its connect to the server's close, is timed.

#include "agent/LocalHTTPServer.h"

#include "../tests/platform/net/RawHttpClient.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using pelmora::LocalHTTPServer;
using pelmora::testing::RawHttpClient;

const std::string kReply = R"({"jsonrpc":"2.0","id":1,"result":{}})";

std::string pingRequest() {
    const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

void BM_AnswerBesideHalfSentHeads(benchmark::State& state) {
    const auto idlePeers = static_cast<int>(state.range(0));
    const std::string request = pingRequest();
    for (auto _ : state) {
        LocalHTTPServer server([](LocalHTTPServer::Request) {
            return LocalHTTPServer::Response{200, {{"Content-Type", "application/json"}}, kReply};
        });
        const std::uint16_t port = server.start(0);
        std::vector<std::unique_ptr<RawHttpClient>> idle;
        idle.reserve(static_cast<std::size_t>(idlePeers));
        for (int i = 0; i < idlePeers; ++i) {
            idle.push_back(std::make_unique<RawHttpClient>(port));
            idle.back()->send("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        }

        const auto start = std::chrono::steady_clock::now();
        RawHttpClient client(port);
        client.send(request);
        const std::string reply = client.readAll(std::chrono::seconds(120));
        const auto took = std::chrono::steady_clock::now() - start;
        if (client.timedOut || reply.find(kReply) == std::string::npos)
            state.SkipWithError("no answer");
        state.SetIterationTime(std::chrono::duration<double>(took).count());
    }
}
BENCHMARK(BM_AnswerBesideHalfSentHeads)
    ->Arg(0)
    ->Arg(500)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
