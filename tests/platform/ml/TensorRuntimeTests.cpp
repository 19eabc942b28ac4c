#include "platform/ml/TensorModuleLoader.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

namespace pelmora::ml {
namespace {

// Matrix products run on OpenBLAS, and the tensor library uses the cores the calling thread
// may run on, not the machine's: the module reaches OpenBLAS's and OpenMP's controls among its
// own libraries, which stay out of the process's global scope.
TEST(TensorRuntime, OpenBlasSizedToTheAffinityMask) {
    const TensorModule& tensors = tensorModule();
    EXPECT_NE(tensors.matrixLibrary().find("OpenBLAS"), std::string::npos) << tensors.matrixLibrary();
    int threads = 0;
    std::thread pinned([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        tensors.prepareTensorThreads(false, false, 0);
        threads = tensors.tensorThreads();
    });
    pinned.join();
    EXPECT_EQ(threads, 1);
}

}  // namespace
}  // namespace pelmora::ml
