#pragma once
// Our run and a peer's, timed in the same iterations: wall and processor seconds summed, then
// reported per iteration with their ratios.

#include <benchmark/benchmark.h>

namespace pelmora::bench {

struct SideBySide {
    double ours = 0;
    double peer = 0;
    double oursCpu = 0;
    double peerCpu = 0;

    void report(benchmark::State& state) const {
        if (peer <= 0) return;
        const auto iterations = static_cast<double>(state.iterations());
        state.counters["ours_s"] = ours / iterations;
        state.counters["peer_s"] = peer / iterations;
        state.counters["ours_over_peer"] = ours / peer;
        state.counters["cpu_ours_s"] = oursCpu / iterations;
        state.counters["cpu_peer_s"] = peerCpu / iterations;
        state.counters["cpu_ratio"] = oursCpu / peerCpu;
    }
};

}  // namespace pelmora::bench
