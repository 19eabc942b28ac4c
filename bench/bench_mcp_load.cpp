// Many MCP clients editing at once, over loopback, as outside AI clients do it: 10, 50 and 100
// clients of the pinned SDK (tests/mcp), each on its own connection, call update_clip on the
// clips of one project again and again for 20 s, against the release application (started as
// its own process, off screen) and, beside it, against the SDK's own server answering the same
// tool from memory (what the clients and the transport cost by themselves). Counters: edits
// answered a second, the median and 99th percentile of their latency in milliseconds, and the
// calls that failed.

#include <benchmark/benchmark.h>

#include <memory>
#include <regex>
#include <string>

#include "support/McpApp.h"

namespace {

using namespace pelmora::bench;

constexpr int kSeconds = 20;

// Stopped when the program ends.
McpApp& app() {
    static McpApp made;
    return made;
}

// The SDK's own server, kept for the whole run.
const std::string& peerURL() {
    static ChildProcess peer = [] {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        environment.push_back("PELMORA_MCP_SDK=" + sdkFolder());
        return ChildProcess({"/usr/bin/env", "node", nodeScript("mcp_load.mjs"), "peer"}, environment);
    }();
    static const std::string url = [] {
        const std::regex address("peer at (http://[^ ]+)");
        while (auto line = peer.line()) {
            std::smatch match;
            if (std::regex_search(*line, match, address)) return std::string(match[1]);
        }
        return std::string();
    }();
    return url;
}

void measure(benchmark::State& state, const std::string& url, const char* token) {
    const int clients = int(state.range(0));
    if (url.empty()) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        nlohmann::json figures;
        const bool ran = runNode({nodeScript("mcp_load.mjs"), "load", url, token,
                                  std::to_string(clients), std::to_string(kSeconds)},
                                 [&](const nlohmann::json& line) { figures = line; });
        if (!ran || !figures.contains("editsPerSecond")) {
            state.SkipWithError("the clients did not finish");
            return;
        }
        state.SetIterationTime(figures["seconds"].get<double>());
        state.counters["edits_per_s"] = figures["editsPerSecond"].get<double>();
        state.counters["p50_ms"] = figures["p50"].get<double>();
        state.counters["p99_ms"] = figures["p99"].get<double>();
        state.counters["errors"] = figures["errors"].get<double>();
        state.counters["edits"] = figures["edits"].get<double>();
    }
}

void BM_McpEdits_Pelmora(benchmark::State& state) {
    measure(state, app().url(), kMcpToken);
}
BENCHMARK(BM_McpEdits_Pelmora)->Arg(10)->Arg(50)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_McpEdits_SdkServer(benchmark::State& state) {
    measure(state, peerURL(), kMcpToken);
}
BENCHMARK(BM_McpEdits_SdkServer)->Arg(10)->Arg(50)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
