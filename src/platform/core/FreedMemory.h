#pragma once
// Memory that large work has freed, handed back to the system. The C library keeps freed
// blocks in its heaps (one per thread that allocated, many after the pipelines' threads come
// and go) for reuse, and only the heap's top ever shrinks by itself, so after an export the
// process would keep the size of its busiest moment.

namespace pelmora {

// Gives the free pages of every heap back to the system; true when any were. Any thread.
bool returnFreedMemory();

}  // namespace pelmora
