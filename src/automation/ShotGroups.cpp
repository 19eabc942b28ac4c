/*
 * Holds the list of scene groups and decides which of them a run includes. The table is the single
 * source for word, kind and function; isGroupWanted judges one entry against the chosen words, and
 * wantedWords applies it down the table.
 */
#include "automation/ShotGroups.h"

#include "automation/ShotOptions.h"

namespace pelmora {

namespace Shots {

const std::vector<ShotGroup>& groupTable() {
    using enum GroupKind;
    // Built once, on the first call. The position of an entry is its place in the run, so moving a
    // line reorders the scenes.
    static const std::vector<ShotGroup> table{
        {"home", byDefault, runHomeGroup},
        {"design", byDefault, runDesignGroup},
        {"layers", byDefault, runLayersGroup},
        {"paint", byDefault, runPaintGroup},
        {"montage", byDefault, runMontageGroup},
        {"factory", byDefault, runFactoryGroup},
        {"carousel", byDefault, runCarouselGroup},
        {"sound", byDefault, runSoundGroup},
        {"blocks", byDefault, runBlocksGroup},
        {"captions", byDefault, runCaptionsGroup},
        {"select", byDefault, runSelectGroup},
        {"context", byDefault, runContextGroup},
        {"checks", byDefault, runChecksGroup},
        {"behind", optIn, runBehindGroup},
        {"uitest", byDefault, runUITestGroup},
        {"study", optIn, runStudyGroup},
        {"ramp", optIn, runRampGroup},
        {"musicedit", optIn, runMusicEditGroup},
        {"talkui", optIn, runTalkGroup},
        {"capture3d", optIn, runCapture3DGroup},
        {"scriptui", optIn, runScriptGroup},
        {"3dui", optIn, runWorkspace3DGroup},
        {"3d", optIn, runSheets3DGroup},
        {"reel", optIn, runReelGroup},
        {"animate", optIn, runAnimateGroup},
        {"gestures", optIn, runGesturesGroup},
        {"selftest", byDefault, runSelfTestGroup},
        {"motion", byDefault, runMotionGroup},
        {"perf", optIn, runPerfGroup},
        {"render", byDefault, runRenderGroup},
    };
    return table;
}

bool isGroupWanted(const ShotGroup& group, const std::set<std::string>& only) {
    // The whole word must match, so "3d" does not select "3dui". An empty set selects no opt-in
    // group.
    if (group.kind == GroupKind::optIn) return only.contains(std::string(group.word));
    return ShotOptions::isWanted(group.word, only);
}

// The result follows the table, not the set: asking for "reel" and "behind" lists "behind" first.
// The views point at the table's string literals and stay valid after the call.
std::vector<std::string_view> wantedWords(const std::set<std::string>& only) {
    std::vector<std::string_view> words;
    for (const ShotGroup& group : groupTable())
        if (isGroupWanted(group, only)) words.push_back(group.word);
    return words;
}

}  // namespace Shots

}  // namespace pelmora
