#pragma once
// A factory video written as a movie: the montage exporter at the 1080 preset (the canvas's
// shorter side becomes 1080 pixels) with H.264, on the worker pool. Whatever stood at the
// destination is replaced only on success; a set cancellation stops it at the next frame with
// ExportCancelled and leaves no partial file.

#include <filesystem>

#include "model/Project.h"
#include "platform/core/Cancellation.h"
#include "platform/core/Task.h"

namespace pelmora {

Task<void> exportMovieForFactory(Project project, std::filesystem::path destination,
                                 CancelToken cancel);

}  // namespace pelmora
