#pragma once
// The tensor library under the on-device models (Debian's libtorch on the CPU, its matrix
// products on OpenBLAS): sized to the cores this process may use (its affinity mask), not to
// the machine's.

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

// Threads the tensor library uses on the calling thread.
int tensorThreads();

// The matrix library the tensor library's products run on, with its build ("OpenBLAS 0.3.21
// …"), or "unknown".
std::string matrixLibrary();

}  // namespace pelmora::ml
