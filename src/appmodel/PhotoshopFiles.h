#pragma once
// Opening a Photoshop file as a new project, for callers that wait for the outcome (the
// agent's open_psd tool): the same steps as AppModel::openPhotoshopFile, awaited.

#include <filesystem>

#include "platform/core/Task.h"

namespace pelmora {

class AppModel;

// Parses off the main thread and opens the file as the new project, or reports the error
// itself (toast); nothing happens once the application model is gone.
Task<void> openPhotoshopFileAwaited(AppModel& app, std::filesystem::path url);

}  // namespace pelmora
