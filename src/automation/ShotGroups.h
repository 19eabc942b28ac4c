#pragma once
// The thirty scene groups of the screenshot run in their fixed order, as data: the group
// word, its kind (default groups run when the --only set is empty or names them, opt-in groups
// only when it names them) and the group's scenes. A group whose scenes are not built yet has
// none and is passed over silently, as a group that is not wanted is.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "automation/LaunchContent.h"
#include "automation/TitleReels.h"
#include "platform/core/Task.h"

namespace pelmora {

class ShotSession;

namespace Shots {

enum class GroupKind { byDefault, optIn };

using GroupScenes = Task<void> (*)(std::shared_ptr<ShotSession> session,
                                   std::shared_ptr<const Seed::Result> demo);

struct ShotGroup {
    std::string_view word;
    GroupKind kind;
    GroupScenes scenes;  // null: not built yet
};

// The table in run order.
const std::vector<ShotGroup>& groupTable();

// Whether the group runs for the --only set.
bool isGroupWanted(const ShotGroup& group, const std::set<std::string>& only);

// The words of the groups that run for the set, in table order (groups not built yet
// included: they are wanted, and pass over at once).
std::vector<std::string_view> wantedWords(const std::set<std::string>& only);

// The scenes of the groups built so far.
Task<void> runHomeGroup(std::shared_ptr<ShotSession> session,
                        std::shared_ptr<const Seed::Result> demo);
// The home's factory, templates, settings and brand kit sections; the demo carousel.
Task<void> runFactoryGroup(std::shared_ptr<ShotSession> session,
                           std::shared_ptr<const Seed::Result> demo);
Task<void> runCarouselGroup(std::shared_ptr<ShotSession> session,
                            std::shared_ptr<const Seed::Result> demo);
Task<void> runRenderGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo);
Task<void> runReelGroup(std::shared_ptr<ShotSession> session,
                        std::shared_ptr<const Seed::Result> demo);
// The reel group's work on a given list: each reel exported in turn to "reel/<label>.mp4",
// then its still at 1.6 s.
Task<void> exportReels(std::shared_ptr<ShotSession> session,
                       std::vector<Seed::LabelledReel> reels);
Task<void> runMontageGroup(std::shared_ptr<ShotSession> session,
                           std::shared_ptr<const Seed::Result> demo);
Task<void> runBlocksGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo);
Task<void> runCaptionsGroup(std::shared_ptr<ShotSession> session,
                            std::shared_ptr<const Seed::Result> demo);
Task<void> runSelectGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo);
Task<void> runChecksGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo);
Task<void> runBehindGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo);
Task<void> runRampGroup(std::shared_ptr<ShotSession> session,
                        std::shared_ptr<const Seed::Result> demo);
Task<void> runMusicEditGroup(std::shared_ptr<ShotSession> session,
                             std::shared_ptr<const Seed::Result> demo);
Task<void> runTalkGroup(std::shared_ptr<ShotSession> session,
                        std::shared_ptr<const Seed::Result> demo);
Task<void> runScriptGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo);
Task<void> runAnimateGroup(std::shared_ptr<ShotSession> session,
                           std::shared_ptr<const Seed::Result> demo);
// The 3D sheets; the object capture on a virtual turntable.
Task<void> runSheets3DGroup(std::shared_ptr<ShotSession> session,
                            std::shared_ptr<const Seed::Result> demo);
Task<void> runCapture3DGroup(std::shared_ptr<ShotSession> session,
                             std::shared_ptr<const Seed::Result> demo);
Task<void> runStudyGroup(std::shared_ptr<ShotSession> session,
                         std::shared_ptr<const Seed::Result> demo);
Task<void> runMotionGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo);
Task<void> runSelfTestGroup(std::shared_ptr<ShotSession> session,
                            std::shared_ptr<const Seed::Result> demo);
// The UI test's keyboard and playback checks, and its gesture checks.
Task<void> runUITestGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo);
Task<void> runGesturesGroup(std::shared_ptr<ShotSession> session,
                            std::shared_ptr<const Seed::Result> demo);
// The perf rounds, the agent's pointing context and the sound mix.
Task<void> runPerfGroup(std::shared_ptr<ShotSession> session,
                        std::shared_ptr<const Seed::Result> demo);
Task<void> runContextGroup(std::shared_ptr<ShotSession> session,
                           std::shared_ptr<const Seed::Result> demo);
// The context scene with marking switched on (as the group does) or left off.
Task<void> runContextScene(std::shared_ptr<ShotSession> session, bool marking);
Task<void> runSoundGroup(std::shared_ptr<ShotSession> session,
                         std::shared_ptr<const Seed::Result> demo);
// The design group, and its scenes on a given project with a given portrait to cut out.
Task<void> runDesignGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo);
Task<void> runDesignScenes(std::shared_ptr<ShotSession> session, Project project,
                           QImage portrait);
// The layers group, and its scenes on a given project.
Task<void> runLayersGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo);
Task<void> runLayersScenes(std::shared_ptr<ShotSession> session, Project project);
// The paint group, and its scenes on a given project; the page points of its two live strokes.
Task<void> runPaintGroup(std::shared_ptr<ShotSession> session,
                         std::shared_ptr<const Seed::Result> demo);
Task<void> runPaintScenes(std::shared_ptr<ShotSession> session, Project project);
Point liveStrokePoint(const Rect& frame, int i);
Point maskStrokePoint(const Rect& frame, int i);
// A small 3D title built in the demo video's 3D workspace, shot with the text, then the crown
// selected.
Task<void> runWorkspace3DGroup(std::shared_ptr<ShotSession> session,
                               std::shared_ptr<const Seed::Result> demo);

}  // namespace Shots

}  // namespace pelmora
