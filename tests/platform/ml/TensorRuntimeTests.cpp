#include "platform/ml/TensorRuntime.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

namespace pelmora::ml {
namespace {

// Matrix products run on OpenBLAS, and the tensor library uses the cores the calling thread
// may run on, not the machine's.
TEST(TensorRuntime, OpenBlasSizedToTheAffinityMask) {
    EXPECT_NE(matrixLibrary().find("OpenBLAS"), std::string::npos) << matrixLibrary();
    int threads = 0;
    std::thread pinned([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        prepareTensorThreads();
        threads = tensorThreads();
    });
    pinned.join();
    EXPECT_EQ(threads, 1);
}

}  // namespace
}  // namespace pelmora::ml
