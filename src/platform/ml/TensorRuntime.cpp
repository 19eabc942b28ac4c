/*
 * Sets the thread counts of the tensor library and of OpenBLAS before a model runs, and reports on
 * both. The tensor library's count is remembered per thread and OpenBLAS's once for the process,
 * so repeated calls with the same arguments change nothing.
 */
#include "platform/ml/TensorRuntime.h"

#include <dlfcn.h>

#include <ATen/Parallel.h>

#include <algorithm>
#include <atomic>

#include "platform/core/UsableCores.h"

namespace pelmora::ml {

namespace {

// OpenBLAS is reached through the BLAS alternative libtorch links, so its own controls are
// looked up at run time rather than linked.
using SetThreads = void (*)(int);
using GetConfig = char* (*)();

void setMatrixThreads(int threads) {
    static const auto set =
        reinterpret_cast<SetThreads>(::dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
    // Without OpenBLAS in the process the symbol is null and the request is dropped.
    if (set) set(threads);
}

}  // namespace

void prepareTensorThreads(bool smallProducts, bool serialOperations, int mostThreads) {
    thread_local int preparedFor = 0;
    static std::atomic<int> matrixThreads{0};
    // With 8 usable cores, mostThreads 4 and smallProducts set, operations get 4 threads and
    // matrix products 1.
    const int threads = mostThreads > 0 ? std::min(usableCores(), mostThreads) : usableCores();
    const int operations = serialOperations ? 1 : threads;
    if (preparedFor != operations) {
        at::set_num_threads(operations);
        preparedFor = operations;
    }
    const int wanted = smallProducts ? 1 : threads;
    // The exchange stores the new count and returns the old one in one step, so the library is
    // called only on a change.
    if (matrixThreads.exchange(wanted) != wanted) setMatrixThreads(wanted);
}

int tensorThreads() { return at::get_num_threads(); }

std::string matrixLibrary() {
    const auto config = reinterpret_cast<GetConfig>(::dlsym(RTLD_DEFAULT, "openblas_get_config"));
    if (!config) return "unknown";
    const char* text = config();
    return text ? std::string(text) : std::string("OpenBLAS");
}

}  // namespace pelmora::ml
