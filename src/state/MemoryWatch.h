#pragma once
// Shrinks the rendering caches when memory runs short. Started once by the launch in window
// mode; from then on a memory-pressure source polls on the main thread and each rise to a
// warning or a critical level runs one purge of the registered cache slots.

#include <filesystem>

#include "platform/core/CachePurges.h"
#include "platform/core/MemoryPressure.h"

namespace pelmora {

class MemoryWatch {
public:
    // Makes and starts the pressure source (reading under `procRoot`); a second call does
    // nothing. Main thread.
    static void start(const std::filesystem::path& procRoot = "/proc");
    // The source, once started (for checks); null before.
    static const MemoryPressureSource* source();

    // The source's handler: a critical level purges as critical, anything else as a warning.
    // While the pressure lasts the bounded caches may fill only part of their limits (half on
    // a warning, a quarter on critical pressure).
    static void handleEvent(MemoryPressureLevel level);
    // The source's handler when the pressure is over: the caches get their full limits back.
    static void handleEased();
    static constexpr double kWarningLimitShare = 0.5;
    static constexpr double kCriticalLimitShare = 0.25;

    // In this order: the speech recogniser's and the translator's models (at either level), the 3D meshes (a warning keeps the 6 most recently used), the shatter
    // patterns, the render context's caches, the canvas textures (a warning keeps those of the
    // latest frame); on critical pressure then also the canvas bitmaps, the layer images and
    // the asset pictures. Then the freed heap goes back to the system.
    static void purge(bool critical);

    // After a project is closed: the canvas bitmaps, all canvas textures, the layer images,
    // the asset pictures, the filmstrips and the composition assets, in this order; then the
    // freed heap goes back to the system.
    static void purgeAfterClose();
};

}  // namespace pelmora
