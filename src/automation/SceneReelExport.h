#pragma once
// A scene's movie export into the shot folder: 720p H.264 (or the short side that
// PELMORA_SHOT_REEL_SIDE names; only the first seconds that PELMORA_SHOT_REEL_SPAN names), off
// the main thread, with the line the run prints for it.

#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "model/Project.h"
#include "platform/core/Task.h"

namespace pelmora {

class ShotSession;

namespace Shots {

// "EXPORT <label> reel failed <message>", or "EXPORT <path> <seconds>s" with one decimal (the
// project's length).
std::string describeReelExport(const std::string& label, const std::filesystem::path& movie,
                               const std::exception_ptr& failure, double seconds);

// Exports `project` to `fileName` in the shot folder; the result line (not printed).
Task<std::string> exportSceneReel(std::shared_ptr<ShotSession> session, Project project,
                                  std::string fileName, std::string label);

}  // namespace Shots

}  // namespace pelmora
