#pragma once
// Photogrammetry on this computer: Debian's `colmap` program run as child processes in a
// private work folder. The frames (and the masks that say where the object is) are written
// there; features are found and matched on the CPU in filming order, the incremental mapper
// places the cameras and the object's points, and a Poisson surface over those points, coloured
// from them, is the model: a coarse mesh, no dense reconstruction (that needs a GPU). The work
// folder is removed whatever the outcome.

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QImage>

#include "platform/core/Cancellation.h"

namespace pelmora {

struct PhotogrammetryImage {
    QImage image;
    std::optional<QImage> mask;  // light where the object is
};

class PhotogrammetryError : public std::runtime_error {
public:
    enum class Kind {
        unavailable,  // no photogrammetry program on this computer
        notMatched,   // too few frames could be placed, or too few points of the object
        cancelled,
        failed,       // a step of the program failed; the text says which
    };
    PhotogrammetryError(Kind kind, const std::string& text) : std::runtime_error(text), kind(kind) {}
    Kind kind;
};

struct PhotogrammetryOptions {
    // The program; none: `colmap` on the PATH.
    std::optional<std::filesystem::path> program;
    int threads = 2;
    int maxImageSide = 800;   // frames are made smaller than this before features are found
    int maxFeatures = 4096;   // per frame
    int meshDepth = 8;        // the Poisson surface's octree depth
    std::filesystem::path workParent;  // empty: the temporary folder
};

// Whether the photogrammetry program is installed.
bool isPhotogrammetryAvailable(const PhotogrammetryOptions& options = {});

// Rebuilds the object of `images` (in filming order) and writes its mesh as a PLY file with
// vertex colours at `output` (replaced at once when it is complete). Progress goes to
// `progress` from 0 to 1, on this thread. Throws PhotogrammetryError; on any failure nothing is
// written at `output` and nothing of the work is left. Blocking: call it off the main thread.
void reconstructMesh(const std::vector<PhotogrammetryImage>& images,
                     const std::filesystem::path& output, const PhotogrammetryOptions& options,
                     const std::function<void(double)>& progress, const CancelToken& cancel);

}  // namespace pelmora
