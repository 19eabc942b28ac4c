#pragma once
// How many processor cores the calling thread may run on: its affinity mask, which a pinned
// process (taskset, a container's cpuset) narrows below the machine's count. Work split over
// threads sizes itself by this, not by the cores the machine has.

namespace pelmora {

// At least 1; the machine's count when the mask cannot be read.
int usableCores();

}  // namespace pelmora
