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
Task<void> runMotionGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo);
Task<void> runSelfTestGroup(std::shared_ptr<ShotSession> session,
                            std::shared_ptr<const Seed::Result> demo);
// The UI test's keyboard and playback checks, and its gesture checks.
Task<void> runUITestGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo);
Task<void> runGesturesGroup(std::shared_ptr<ShotSession> session,
                            std::shared_ptr<const Seed::Result> demo);

}  // namespace Shots

}  // namespace pelmora
