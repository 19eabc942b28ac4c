#include "platform/ml/tensors/TensorRuntime.h"

#include <dlfcn.h>

#include <ATen/Context.h>
#include <ATen/Parallel.h>

#include <algorithm>
#include <atomic>

#include "platform/core/UsableCores.h"

namespace pelmora::ml {

namespace {

// OpenBLAS is reached through the BLAS alternative libtorch links, so its own controls are
// looked up at run time rather than linked. This module's libraries are loaded outside the
// process's global scope: they are looked up among its own dependencies.
using SetThreads = void (*)(int);
using GetConfig = char* (*)();

void* moduleSymbol(const char* name) {
    static void* const self = [] {
        Dl_info info{};
        if (!::dladdr(reinterpret_cast<void*>(&moduleSymbol), &info) || !info.dli_fname) return static_cast<void*>(nullptr);
        return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    }();
    return self ? ::dlsym(self, name) : ::dlsym(RTLD_DEFAULT, name);
}

void setMatrixThreads(int threads) {
    static const auto set = reinterpret_cast<SetThreads>(moduleSymbol("openblas_set_num_threads"));
    if (set) set(threads);
}

// The tensor library runs its operations on OpenMP, which keeps the count per thread: setting it
// there, not through at::set_num_threads, leaves the library's other pools as they are.
using SetOpenMpThreads = void (*)(int);

void setOperationThreads(int threads) {
    static const auto set = reinterpret_cast<SetOpenMpThreads>(moduleSymbol("omp_set_num_threads"));
    if (set)
        set(threads);
    else
        at::set_num_threads(threads);
}

}  // namespace

WideTensorOperations::WideTensorOperations(bool wide, int mostThreads) {
    if (!wide) return;
    const int now = at::get_num_threads();
    const int wanted = mostThreads > 0 ? std::min(usableCores(), mostThreads) : usableCores();
    if (now == wanted) return;
    previous_ = now;
    setOperationThreads(wanted);
}

WideTensorOperations::~WideTensorOperations() {
    if (previous_ > 0) setOperationThreads(previous_);
}

void prepareTensorThreads(bool smallProducts, bool serialOperations, int mostThreads) {
    thread_local int preparedFor = 0;
    static std::atomic<int> matrixThreads{0};
    const int threads = mostThreads > 0 ? std::min(usableCores(), mostThreads) : usableCores();
    const int operations = serialOperations ? 1 : threads;
    if (preparedFor != operations) {
        at::set_num_threads(operations);
        preparedFor = operations;
    }
    const int wanted = smallProducts ? 1 : threads;
    if (matrixThreads.exchange(wanted) != wanted) setMatrixThreads(wanted);
}

bool nativeBFloat16Products() {
    // The compiler's check also asks whether the system saves the AVX-512 registers.
    static const bool native = at::hasMKLDNN() && at::globalContext().userEnabledMkldnn() &&
                               (__builtin_cpu_supports("avx512bf16") || __builtin_cpu_supports("amx-bf16"));
    return native;
}

int tensorThreads() { return at::get_num_threads(); }

std::string matrixLibrary() {
    static const auto config = reinterpret_cast<GetConfig>(moduleSymbol("openblas_get_config"));
    if (!config) return "unknown";
    const char* text = config();
    return text ? std::string(text) : std::string("OpenBLAS");
}

}  // namespace pelmora::ml
