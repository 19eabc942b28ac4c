// The "ramp" group: the "velocity" speed ramp on the first video clip of the demo video's
// main track, the clip selected, the playhead on the ramp's centre and the inspector on its
// speed section.

#include <optional>

#include "automation/OptInOpening.h"
#include "automation/SceneLookups.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "model/SpeedRamp.h"
#include "video/MontagePlayer.h"

namespace pelmora::Shots {

Task<void> runRampGroup(std::shared_ptr<ShotSession> session,
                        std::shared_ptr<const Seed::Result> demo) {
    auto opening = openDemoVideo(session, demo);
    const std::shared_ptr<ProjectEditor> editor = co_await opening;
    if (!editor) co_return;
    const Timeline timeline = editor->getTimeline();
    std::optional<Clip> clip;
    if (!timeline.tracks.empty()) {
        const Track& main = timeline.tracks[timeline.findMainTrackIndex()];
        clip = firstVideoClip(main.clips.toVector());
    }
    if (clip) {
        editor->applySpeedRamp(clip->id, SpeedRamp::makePreset("velocity", 0.6));
        editor->setSelectedClips({clip->id});
        editor->getPlayer().seek(clip->start + 0.6 * clip->duration);
    }
    {
        auto wait = settle(session, 1);
        co_await wait;
    }
    if (!editor->isAlive()) co_return;
    editor->setInspectorAnchor(std::string("speed"));
    auto shot = snapWindow(session, "63-ramp", 2);
    co_await shot;
}

}  // namespace pelmora::Shots
