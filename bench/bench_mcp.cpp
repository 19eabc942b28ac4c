// MCP round trips over loopback, each on a new connection as clients and pelmora-mcp make them:
// ping and tools/list (103 tools, serialised once) against the floor of a bare TCP connect,
// accept and close measured in the same run. Then fifty clients at once for 30 s (tools/list,
// beside cpp-httplib serving the same reply) and a 60 MB POST without the token (beside
// cpp-httplib refusing it from a check made before the body). The main thread runs the event
// loop that serves the messages, as in the application.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QTimer>

#include "../tests/platform/net/RawHttpClient.h"
#include "agent/AgentBridge.h"
#include "agent/ToolTable.h"
#include "appmodel/AppModel.h"
#include "platform/defaults/UserDefaults.h"
#include "support/LoopbackBench.h"

namespace {

using namespace pelmora;
using pelmora::testing::RawHttpClient;

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// A table the size of the whole one, with descriptions and schemas of the usual length.
const ToolTable& benchTable() {
    static const ToolTable table = [] {
        std::vector<AgentTool> tools;
        for (int i = 0; i < 103; ++i) {
            Json properties;
            for (int p = 0; p < 5; ++p)
                properties["argument_" + std::to_string(p)] = {
                    {"type", p % 2 ? "number" : "string"}, {"description", std::string(80, 'd')}};
            tools.push_back(AgentTool{
                .name = "tool_" + std::to_string(i),
                .description = std::string(400, 'x'),
                .properties = properties,
                .required = {"argument_0"},
                .run = [](Json) -> Task<ToolOutput> { co_return ToolOutput::text("ok"); }});
        }
        return ToolTable(std::move(tools));
    }();
    return table;
}

AgentBridge* bridge = nullptr;

std::string post(const std::string& body) {
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Authorization: Bearer " +
           std::string(kToken) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

void roundTrips(benchmark::State& state, const std::string& request, std::size_t least) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        RawHttpClient client(bridge->port());
        client.send(request);
        const std::string reply = client.readAll();
        if (reply.size() < least) state.SkipWithError("short reply");
        bytes += reply.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_TcpConnectAcceptClose(benchmark::State& state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 64);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::atomic<bool> done = false;
    std::thread acceptor([&] {
        while (!done) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd >= 0) ::close(fd);
        }
    });
    for (auto _ : state) {
        RawHttpClient client(ntohs(address.sin_port));
        benchmark::DoNotOptimize(client.readAll());  // until the server's close
    }
    done = true;
    { RawHttpClient wake(ntohs(address.sin_port)); }
    acceptor.join();
    ::close(listener);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TcpConnectAcceptClose)->UseRealTime();

void BM_McpPing(benchmark::State& state) {
    roundTrips(state, post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"), 40);
}
BENCHMARK(BM_McpPing)->UseRealTime();

void BM_McpToolsList(benchmark::State& state) {
    roundTrips(state, post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"),
               benchTable().toolsListResult().size());
}
BENCHMARK(BM_McpToolsList)->UseRealTime();

// The same tools/list reply as a fixed body from cpp-httplib: the cost of moving those bytes
// over a new loopback connection, without any MCP work.
void BM_HttplibFixedToolsListBody(benchmark::State& state) {
    const std::string reply =
        "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":" + benchTable().toolsListResult() + "}";
    httplib::Server server;
    server.Post("/mcp", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(reply, "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    const std::string request = post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
    for (auto _ : state) {
        RawHttpClient client(static_cast<std::uint16_t>(port));
        std::string head = request;
        head.insert(head.find("\r\n\r\n"), "\r\nConnection: close");
        client.send(head);
        if (client.readAll().size() < reply.size()) state.SkipWithError("short reply");
    }
    server.stop();
    thread.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HttplibFixedToolsListBody)->UseRealTime();

// The same fixed body from our local HTTP server without the MCP layer.
void BM_LocalServerFixedToolsListBody(benchmark::State& state) {
    const std::string reply = "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":" +
                              benchTable().toolsListResult() + "}";
    LocalHTTPServer server([&](LocalHTTPServer::Request) {
        return LocalHTTPServer::Response{200, {{"Content-Type", "application/json"}}, reply};
    });
    const std::uint16_t port = server.start(0);
    const std::string request = post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
    for (auto _ : state) {
        RawHttpClient client(port);
        client.send(request);
        if (client.readAll().size() < reply.size()) state.SkipWithError("short reply");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocalServerFixedToolsListBody)->UseRealTime();

// --- Many clients at once ----------------------------------------------------------------------

// Resident memory of this process (server and clients), in MB.
double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        double kilobytes = 0;
        if (key == "VmRSS:" && status >> kilobytes) return kilobytes / 1024;
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

// How long each load runs: 30 s unless PELMORA_BENCH_LOAD_SECONDS says otherwise.
std::chrono::seconds loadLength() {
    const char* text = std::getenv("PELMORA_BENCH_LOAD_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 30);
}

// 50 clients, each sending `request` on a new connection, again and again, for loadLength():
// requests per second, the mean, median and 99th percentile of a round trip, failures (resets,
// refusals, anything but 200) and the resident memory before and after.
void underLoad(benchmark::State& state, std::uint16_t port, const std::string& request,
               std::size_t least) {
    constexpr int kClients = 50;
    const double before = residentMegabytes();
    std::vector<double> latencies;
    std::size_t failed = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::mutex mutex;
        std::vector<std::thread> clients;
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + loadLength();
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&] {
                std::vector<double> mine;
                std::size_t bad = 0;
                while (std::chrono::steady_clock::now() < end) {
                    const auto sent = std::chrono::steady_clock::now();
                    RawHttpClient client(port);
                    const bool ok = client.connected() && client.send(request);
                    const std::string reply = client.readAll(std::chrono::seconds(20));
                    if (!ok || reply.size() < least || !reply.starts_with("HTTP/1.1 200")) {
                        ++bad;
                        continue;
                    }
                    mine.push_back(std::chrono::duration<double, std::milli>(
                                       std::chrono::steady_clock::now() - sent)
                                       .count());
                }
                std::lock_guard lock(mutex);
                latencies.insert(latencies.end(), mine.begin(), mine.end());
                failed += bad;
            });
        for (std::thread& client : clients) client.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
        return latencies.empty() ? 0.0
                                 : latencies[std::min(latencies.size() - 1,
                                                      static_cast<std::size_t>(p * latencies.size()))];
    };
    state.counters["req_per_s"] = static_cast<double>(latencies.size()) / seconds;
    double total = 0;
    for (double latency : latencies) total += latency;
    state.counters["mean_ms"] =
        latencies.empty() ? 0.0 : total / static_cast<double>(latencies.size());
    state.counters["p50_ms"] = percentile(0.50);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_MB"] = residentMegabytes();
}

std::string toolsListRequest() {
    return post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
}

void BM_McpToolsList50Clients(benchmark::State& state) {
    underLoad(state, bridge->port(), toolsListRequest(), benchTable().toolsListResult().size());
}
BENCHMARK(BM_McpToolsList50Clients)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The same load on cpp-httplib serving the same tools/list reply as a fixed body.
void BM_HttplibToolsList50Clients(benchmark::State& state) {
    const std::string reply =
        "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":" + benchTable().toolsListResult() + "}";
    bench::LoopbackServer server([&](httplib::Server& routes) {
        routes.Post("/mcp", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(reply, "application/json");
        });
    });
    std::string request = toolsListRequest();
    request.insert(request.find("\r\n\r\n"), "\r\nConnection: close");
    underLoad(state, server.port(), request, reply.size());
}
BENCHMARK(BM_HttplibToolsList50Clients)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// --- A large body without the token ------------------------------------------------------------

// A 60 MB POST without the token, its body pushed until the server closes: the peak growth of
// resident memory while it lasts (sampled every millisecond) and the bytes the server let in.
void tokenlessPost(benchmark::State& state, std::uint16_t port, const std::string& extraHeaders) {
    constexpr std::size_t kBody = 60'000'000;
    double peak = 0;
    std::size_t pushed = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        std::atomic<bool> done = false;
        std::atomic<double> highest = before;
        std::thread sampler([&] {
            while (!done) {
                const double now = residentMegabytes();
                if (now > highest) highest = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        RawHttpClient client(port);
        client.send("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n" +
                    extraHeaders + "Content-Length: " + std::to_string(kBody) + "\r\n\r\n");
        std::thread pusher([&] {
            const std::string chunk(1 << 20, 'x');
            for (std::size_t sent = 0; sent < kBody && client.send(chunk); sent += chunk.size())
                pushed += chunk.size();
        });
        const std::string reply = client.readAll(std::chrono::seconds(30));
        client.shutdownWrite();
        pusher.join();
        done = true;
        sampler.join();
        if (!reply.starts_with("HTTP/1.1 401")) state.SkipWithError("not refused");
        peak = std::max(peak, highest.load() - before);
    }
    state.counters["peak_growth_MB"] = peak;
    state.counters["body_MB_accepted"] = static_cast<double>(pushed) / 1e6;
}

void BM_McpTokenless60MBPost(benchmark::State& state) {
    tokenlessPost(state, bridge->port(), "");
}
BENCHMARK(BM_McpTokenless60MBPost)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// cpp-httplib refusing the same POST from a pre-routing check of the token (made before it
// reads the body), its payload limit raised to the 64 MiB our server once accepted (the
// shared loopback server sets it).
void BM_HttplibTokenless60MBPost(benchmark::State& state) {
    bench::LoopbackServer server([](httplib::Server& routes) {
        routes.set_pre_routing_handler([](const httplib::Request& request,
                                          httplib::Response& response) {
            if (request.get_header_value("Authorization") == "Bearer " + std::string(kToken))
                return httplib::Server::HandlerResponse::Unhandled;
            response.status = 401;
            response.set_content(R"({"error":"unauthorized"})", "application/json");
            return httplib::Server::HandlerResponse::Handled;
        });
        routes.Post("/mcp", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("{}", "application/json");
        });
    });
    tokenlessPost(state, server.port(), "Connection: close\r\n");
}
BENCHMARK(BM_HttplibTokenless60MBPost)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const auto scratch = std::filesystem::temp_directory_path() /
                         ("pelmora-bench-mcp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    ::setenv("PELMORA_HOME", (scratch / "home").c_str(), 1);
    UserDefaults defaults(scratch / "defaults.json");
    AppSettings settings(defaults);
    AppModel app(defaults, &settings);
    AgentBridge server(app, benchTable(), {0, kToken}, defaults);
    server.start();
    bridge = &server;
    int status = 0;
    std::thread runner([&] {
        if (!server.isRunning()) {
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
        }
        QMetaObject::invokeMethod(
            &application, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    application.exec();
    runner.join();
    server.stop();
    std::filesystem::remove_all(scratch);
    return status;
}
