#pragma once
// Process-wide allocator settings, set once at the start of main().

namespace pelmora {

// Keeps freed memory for reuse instead of handing it back to the system after every large
// reply or picture: with glibc's defaults a buffer of a few hundred kilobytes made on one
// thread and freed on another shrinks the heap each time (a TLB shootdown across every
// thread) and page-faults it back in on the next request. Blocks up to 4 MiB come from the
// heap; up to 64 MiB of free heap top is kept.
void keepFreedMemoryForReuse();

}  // namespace pelmora
