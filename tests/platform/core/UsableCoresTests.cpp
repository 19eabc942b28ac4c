// The cores a thread may run on are its affinity mask's, not the machine's.

#include "platform/core/UsableCores.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <thread>

namespace pelmora {
namespace {

TEST(UsableCores, FollowTheAffinityMask) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof(all), &all), 0);
    EXPECT_EQ(usableCores(), CPU_COUNT(&all));
    EXPECT_LE(usableCores(), int(std::thread::hardware_concurrency()));

    // Pinned to one, then to two of the allowed cores (where there are two).
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    int allowed = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && allowed < 2; ++cpu) {
        if (!CPU_ISSET(cpu, &all)) continue;
        CPU_SET(cpu, &narrowed);
        ++allowed;
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof(narrowed), &narrowed), 0);
        EXPECT_EQ(usableCores(), allowed);
    }
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof(all), &all), 0);
    EXPECT_EQ(usableCores(), CPU_COUNT(&all));
}

}  // namespace
}  // namespace pelmora
