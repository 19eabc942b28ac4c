#pragma once
// The one render context of the process, shared by every render on any thread.

namespace pelmora {

// The one render context of the process. Its caches are the render's pooled working buffers.
class RenderContext {
public:
    // Drops the idle working buffers (the memory watch does this on every pressure event).
    void clearCaches();
};
RenderContext& sharedCIContext();

}  // namespace pelmora
