// MCP round trips over loopback, each on a new connection as clients and pelmora-mcp make them:
// ping and tools/list (103 tools, serialised once) against the floor of a bare TCP connect,
// accept and close measured in the same run; tools/list of the application's own table against
// cpp-httplib serving the same bytes. The main thread runs the event loop that serves
// the messages, as in the application.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

#include "../tests/platform/net/RawHttpClient.h"
#include "agent/AgentBridge.h"
#include "agent/ToolTable.h"
#include "appmodel/AppModel.h"
#include "platform/defaults/UserDefaults.h"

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
// A second endpoint serving the application's own whole table.
AgentBridge* realBridge = nullptr;

std::string post(const std::string& body) {
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Authorization: Bearer " +
           std::string(kToken) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

void roundTrips(benchmark::State& state, const std::string& request, std::size_t least,
                std::uint16_t port = 0) {
    if (port == 0) port = bridge->port();
    std::size_t bytes = 0;
    for (auto _ : state) {
        RawHttpClient client(port);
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

void BM_McpToolsListWholeTable(benchmark::State& state) {
    roundTrips(state, post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"),
               AgentTools::allTools().toolsListResult().size(), realBridge->port());
}
BENCHMARK(BM_McpToolsListWholeTable)->UseRealTime();

// A tools/list reply as a fixed body from cpp-httplib: the cost of moving those bytes over a new
// loopback connection, without any MCP work.
void httplibFixedBody(benchmark::State& state, const std::string& result) {
    const std::string reply = "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":" + result + "}";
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

void BM_HttplibFixedToolsListBody(benchmark::State& state) {
    httplibFixedBody(state, benchTable().toolsListResult());
}
BENCHMARK(BM_HttplibFixedToolsListBody)->UseRealTime();

void BM_HttplibFixedWholeTableBody(benchmark::State& state) {
    httplibFixedBody(state, AgentTools::allTools().toolsListResult());
}
BENCHMARK(BM_HttplibFixedWholeTableBody)->UseRealTime();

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
    AgentBridge real(app, AgentTools::allTools(), {0, kToken}, defaults);
    real.start();
    realBridge = &real;
    int status = 0;
    std::thread runner([&] {
        if (!server.isRunning() || !real.isRunning()) {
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
    real.stop();
    std::filesystem::remove_all(scratch);
    return status;
}
