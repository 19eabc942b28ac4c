#include "platform/core/FreedMemory.h"

#include <malloc.h>

namespace pelmora {

bool returnFreedMemory() {
    return ::malloc_trim(0) != 0;
}

}  // namespace pelmora
