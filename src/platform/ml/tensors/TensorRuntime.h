#pragma once
// The tensor library under the on-device models (Debian's libtorch on the CPU, its matrix
// products on OpenBLAS): sized to the cores this process may use (its affinity mask), not to
// the machine's. Inside the tensor module only; the program reaches these through its table.

#include <string>

namespace pelmora::ml {

// Sets the tensor library's and the matrix library's thread counts to usableCores() for the
// calling thread. Cheap when nothing changes (a change of the tensor library's count rebuilds
// its thread pools); every entry point into a model calls it. With `smallProducts` the matrix
// library runs on one thread: a product with a single row (one token through a decoder) spends
// more time handing work to other threads than computing. With `serialOperations` the tensor
// library's own operations run on the calling thread alone: on rows of a few hundred values
// its idle threads spin for longer than the work takes, and on a few cores they take the
// cores from the matrix products. `mostThreads` (when above 0) caps the count for models whose
// products stay small at any batch.
void prepareTensorThreads(bool smallProducts = false, bool serialOperations = false,
                          int mostThreads = 0);

// Within its scope, the tensor library's operations on the calling thread (oneDNN's products
// among them) run on usableCores() threads (at most `mostThreads` when above 0) where
// prepareTensorThreads() made them serial: for a few large steps between many small ones, each
// of which would make the threads meet (on a busy processor a thread that is not running holds
// the others up for a time slice). Not `wide`: nothing changes.
class WideTensorOperations {
public:
    explicit WideTensorOperations(bool wide = true, int mostThreads = 0);
    ~WideTensorOperations();
    WideTensorOperations(const WideTensorOperations&) = delete;
    WideTensorOperations& operator=(const WideTensorOperations&) = delete;

private:
    int previous_ = 0;  // the count to restore, 0 for none
};

// Whether a product of bfloat16 matrices (float32 sums) runs on the processor's own bfloat16
// instructions (AVX-512 BF16 or AMX) through the tensor library's oneDNN: there it runs at 2–4×
// the float32 rate for products of many rows. Elsewhere bfloat16 is emulated, slower than
// float32, so a network keeps float32.
bool nativeBFloat16Products();

// Threads the tensor library uses on the calling thread.
int tensorThreads();

// The matrix library the tensor library's products run on, with its build ("OpenBLAS 0.3.21
// …"), or "unknown".
std::string matrixLibrary();

}  // namespace pelmora::ml
