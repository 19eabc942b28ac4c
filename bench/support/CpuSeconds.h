#pragma once
// Processor seconds used so far, of this process (all its threads) or of its finished children.
// On a loaded machine wall time swings with the load; the work done does not, so benchmarks that
// compare against a peer report both.

#include <sys/resource.h>

namespace pelmora::bench {

inline double cpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline double processCpuSeconds() { return cpuSeconds(RUSAGE_SELF); }
inline double childrenCpuSeconds() { return cpuSeconds(RUSAGE_CHILDREN); }

}  // namespace pelmora::bench
