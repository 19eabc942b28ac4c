#pragma once
// The tensor library under the on-device models (Debian's libtorch on the CPU, its matrix
// products on OpenBLAS): sized to the cores this process may use (its affinity mask), not to
// the machine's.

#include <string>

namespace pelmora::ml {

// Sets the tensor library's and the matrix library's thread counts to usableCores() for the
// calling thread and the process. Cheap after the first call on a thread; every entry point
// into a model calls it.
void prepareTensorThreads();

// Threads the tensor library uses on the calling thread.
int tensorThreads();

// The matrix library the tensor library's products run on, with its build ("OpenBLAS 0.3.21
// …"), or "unknown".
std::string matrixLibrary();

}  // namespace pelmora::ml
