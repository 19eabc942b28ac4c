#include "platform/core/Allocator.h"

#include <malloc.h>

namespace pelmora {

void keepFreedMemoryForReuse() {
    // Setting either one also stops glibc from moving the mmap threshold by itself.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

void releaseFreeMemory() {
    malloc_trim(0);
}

void limitHeapCount() {
    static const int done = mallopt(M_ARENA_MAX, 2);
    (void)done;
}

}  // namespace pelmora
