/*
 * Tunes the C library's malloc: caps its arenas once and trims free pages on request.
 */
#include "platform/core/FreedMemory.h"

#include <malloc.h>

namespace pelmora {

void limitHeapCount() {
    static const int done = ::mallopt(M_ARENA_MAX, 2);
    (void)done;
}

bool returnFreedMemory() {
    return ::malloc_trim(0) != 0;
}

}  // namespace pelmora
