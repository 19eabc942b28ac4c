/*
 * Maps each prompt mode to its title, symbol name and placeholder through three independent
 * lookups that share no state. The views point to string literals, so they stay valid for the
 * whole run.
 */
#include "state/Requests.h"

namespace pelmora {

std::string_view getTitle(PromptMode mode) {
    switch (mode) {
        case PromptMode::image:
            return "Image";
        case PromptMode::element:
            // Differs from the case name: the mode's text form stays "element", so the title is
            // unfit for reading a mode back.
            return "Sticker";
        case PromptMode::video:
            return "Video";
        case PromptMode::voice:
            return "Voice";
        case PromptMode::music:
            return "Music";
        case PromptMode::agent:
            return "Agent";
    }
    // Reached only by a value outside the listed cases, which gives an empty view.
    return {};
}

std::string_view getSymbol(PromptMode mode) {
    switch (mode) {
        case PromptMode::image:
            return "photo";
        case PromptMode::element:
            return "star.square.on.square";
        case PromptMode::video:
            return "film";
        case PromptMode::voice:
            return "waveform";
        case PromptMode::music:
            return "music.note";
        case PromptMode::agent:
            return "wand.and.stars";
    }
    return {};
}

std::string_view getPlaceholder(PromptMode mode) {
    switch (mode) {
        case PromptMode::image:
            return "Describe the image you want\u2026";
        case PromptMode::element:
            // The two adjacent literals join into one, so the second example reads "neon heart"
            // with its space.
            return "A sticker on a clear background: \u201Cretro rocket\u201D, \u201Cneon "
                   "heart\u201D\u2026";
        case PromptMode::video:
            return "Describe the shot: subject, action, camera\u2026";
        case PromptMode::voice:
            return "What should the voice say?";
        case PromptMode::music:
            return "The mood: \u201Ccalm lo-fi, piano\u201D\u2026";
        case PromptMode::agent:
            return "Tell me what to do: \u201Ccut the silences and add captions\u201D\u2026";
    }
    return {};
}

}  // namespace pelmora
