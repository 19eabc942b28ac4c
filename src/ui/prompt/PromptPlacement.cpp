/*
 * Answers with fixed values for each place, from plain switches that hold no state. Only the home
 * screen's main bar looks at homeMode; the other places offer all five generators and ignore it.
 */
#include "ui/prompt/PromptPlacement.h"

namespace pelmora {

std::vector<PromptMode> homeModes(Workspace homeMode) {
    if (homeMode == Workspace::design) return {PromptMode::image, PromptMode::element};
    return {PromptMode::video, PromptMode::voice, PromptMode::music};
}

PromptPlacement placementOf(PromptPlace place, Workspace homeMode) {
    // The agent isn't among the generators, so no placement lists it in its modes.
    const std::vector<PromptMode> generators = {PromptMode::image, PromptMode::element,
                                                PromptMode::video, PromptMode::voice,
                                                PromptMode::music};
    switch (place) {
        case PromptPlace::design:
            return {PromptContext::design, false, generators, 0, 0};
        case PromptPlace::montage:
            return {PromptContext::montage, false, generators, 10, 0};
        case PromptPlace::homeMedia:
            return {PromptContext::home, false, generators, 22, 0};
        case PromptPlace::homeMain:
            return {PromptContext::home, true, homeModes(homeMode), 0, 880};
    }
    // Reached only by a value outside the enum: a compact home placement with no modes.
    return {};
}

// The four keys must stay distinct, or two places would answer to one name.
std::string_view placeKey(PromptPlace place) {
    switch (place) {
        case PromptPlace::design:
            return "promptBar.design";
        case PromptPlace::montage:
            return "promptBar.montage";
        case PromptPlace::homeMedia:
            return "promptBar.homeMedia";
        case PromptPlace::homeMain:
            return "promptBar.homeMain";
    }
    return "promptBar";
}

}  // namespace pelmora
