/*
 * Counts the CPUs in the calling thread's affinity mask; hardware_concurrency may report 0, so
 * results are raised to 1.
 */
#include "platform/core/UsableCores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace pelmora {

int usableCores() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof(mask), &mask) == 0) return std::max(1, CPU_COUNT(&mask));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

}  // namespace pelmora
