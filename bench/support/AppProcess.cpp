// Every benchmark program runs with the allocator settings of the application's main(), so
// that what is measured is what the application does.

#include "platform/core/Allocator.h"

namespace {

const bool kAllocatorSet = [] {
    pelmora::keepFreedMemoryForReuse();
    return true;
}();

}  // namespace
