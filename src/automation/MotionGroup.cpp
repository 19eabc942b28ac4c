// The "motion" group: the four contact sheets of entrances, other entrances, exits and
// transitions, drawn without the window.

#include <optional>
#include <utility>

#include <QImage>

#include "automation/MotionSheets.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"

namespace pelmora::Shots {

Task<void> runMotionGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> /*demo*/) {
    const std::pair<std::optional<QImage> (*)(), const char*> sheets[] = {
        {drawTextPresetSheet, "25-motion-sheet"},
        {drawMotionPresetSheet, "26-motion-layers"},
        {drawExitPresetSheet, "27-motion-exits"},
        {drawTransitionSheet, "28-transitions"},
    };
    for (const auto& [draw, name] : sheets)
        if (const std::optional<QImage> sheet = draw()) writeShot(*session, *sheet, name);
    co_return;
}

}  // namespace pelmora::Shots
