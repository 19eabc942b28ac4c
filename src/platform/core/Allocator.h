#pragma once
// Process-wide allocator settings, set once at the start of main().

namespace pelmora {

// Keeps freed memory for reuse instead of handing it back to the system after every large
// reply or picture: with glibc's defaults a buffer of a few hundred kilobytes made on one
// thread and freed on another shrinks the heap each time (a TLB shootdown across every
// thread) and page-faults it back in on the next request. The same holds for pictures: a
// 1080 x 1920 layer is 8 MiB, and a page drawn from an empty layer cache would otherwise fault
// in every one of its pictures afresh (a third of the drawing time went to that). Blocks up to
// 32 MiB (glibc's largest heap block) come from the heap; up to 256 MiB of free heap top is
// kept.
void keepFreedMemoryForReuse();

// Hands free heap memory back to the system now: after a rare large buffer (a big request)
// whose pages would otherwise stay with the process.
void releaseFreeMemory();
// How many times the free heap was handed back so far (by any caller).
int freeMemoryReleases();

// Lets the C library keep at most two heaps from now on: with one per thread, every short-lived
// pipeline thread leaves a heap of its own whose free pages stay resident. Any thread; once.
void limitHeapCount();

// Held by a job that makes large short-lived buffers off the main thread (a frame drawn for a
// look at the work): when the last such job ends, the free heap goes back to the system, at
// most once a second (the trim itself takes a few milliseconds on a large heap).
class HeapReturningJob {
public:
    HeapReturningJob();
    ~HeapReturningJob();
    HeapReturningJob(const HeapReturningJob&) = delete;
    HeapReturningJob& operator=(const HeapReturningJob&) = delete;
    // Trims made so far.
    static int trims();
};

}  // namespace pelmora
