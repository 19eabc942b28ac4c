#pragma once
// Memory that large work has freed, handed back to the system. The C library keeps freed
// blocks in its heaps (one per thread that allocated, many after the pipelines' threads come
// and go) for reuse, and only the heap's top ever shrinks by itself, so after an export the
// process would keep the size of its busiest moment.

namespace pelmora {

// Lets the C library keep at most two heaps from now on: with one per thread, every short-lived
// pipeline thread leaves a heap of its own whose free pages stay resident. Any thread; once.
void limitHeapCount();

// Gives the free pages of every heap back to the system; true when any were. Any thread.
bool returnFreedMemory();

}  // namespace pelmora
