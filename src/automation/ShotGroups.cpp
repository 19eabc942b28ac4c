#include "automation/ShotGroups.h"

#include "automation/ShotOptions.h"

namespace pelmora {

namespace Shots {

const std::vector<ShotGroup>& groupTable() {
    using enum GroupKind;
    static const std::vector<ShotGroup> table{
        {"home", byDefault, runHomeGroup},
        {"design", byDefault, nullptr},
        {"layers", byDefault, nullptr},
        {"paint", byDefault, nullptr},
        {"montage", byDefault, nullptr},
        {"factory", byDefault, runFactoryGroup},
        {"carousel", byDefault, runCarouselGroup},
        {"sound", byDefault, nullptr},
        {"blocks", byDefault, nullptr},
        {"captions", byDefault, nullptr},
        {"select", byDefault, nullptr},
        {"context", byDefault, nullptr},
        {"checks", byDefault, nullptr},
        {"behind", optIn, nullptr},
        {"uitest", byDefault, runUITestGroup},
        {"study", optIn, nullptr},
        {"ramp", optIn, nullptr},
        {"musicedit", optIn, nullptr},
        {"talkui", optIn, nullptr},
        {"capture3d", optIn, nullptr},
        {"scriptui", optIn, nullptr},
        {"3dui", optIn, nullptr},
        {"3d", optIn, nullptr},
        {"reel", optIn, runReelGroup},
        {"animate", optIn, nullptr},
        {"gestures", optIn, runGesturesGroup},
        {"selftest", byDefault, runSelfTestGroup},
        {"motion", byDefault, runMotionGroup},
        {"perf", optIn, nullptr},
        {"render", byDefault, runRenderGroup},
    };
    return table;
}

bool isGroupWanted(const ShotGroup& group, const std::set<std::string>& only) {
    if (group.kind == GroupKind::optIn) return only.contains(std::string(group.word));
    return ShotOptions::isWanted(group.word, only);
}

std::vector<std::string_view> wantedWords(const std::set<std::string>& only) {
    std::vector<std::string_view> words;
    for (const ShotGroup& group : groupTable())
        if (isGroupWanted(group, only)) words.push_back(group.word);
    return words;
}

}  // namespace Shots

}  // namespace pelmora
