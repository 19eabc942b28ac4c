#pragma once
// The one-shot requests that ask a sheet or the prompt bar to open. The application model
// keeps the pending one until the screen that answers it sets it back to none.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "model/CarouselScript.h"
#include "model/JsonRecord.h"
#include "model/Uuid.h"

namespace pelmora {

// The kind of request the prompt bar makes. Its text form is the case name.
enum class PromptMode { image, element, video, voice, music, agent };
PELMORA_ENUM_NAMES(PromptMode, image, element, video, voice, music, agent)

std::string_view getTitle(PromptMode mode);
std::string_view getSymbol(PromptMode mode);
// The text field's placeholder while the bar is in this mode.
std::string_view getPlaceholder(PromptMode mode);

// Asks the prompt bar to open its composer in a mode. Each request has a new `id`, so that
// asking twice for the same mode is still a change.
struct ComposerRequest {
    Uuid id;
    PromptMode mode = PromptMode::image;

    bool operator==(const ComposerRequest&) const = default;
};

// Asks for the transcript sheet of one library asset or of the open project's timeline.
struct TranscriptRequest {
    struct Source {
        // One asset of the media library, its whole recording.
        struct Asset {
            Uuid id;
            bool operator==(const Asset&) const = default;
        };
        // The open project's timeline; `clip` names the clip the file scope stands for.
        struct Timeline {
            std::optional<Uuid> clip;
            bool operator==(const Timeline&) const = default;
        };

        std::variant<Asset, Timeline> value;

        static Source asset(Uuid id) { return {Asset{id}}; }
        static Source timeline(std::optional<Uuid> clip = std::nullopt) { return {Timeline{clip}}; }
        bool operator==(const Source&) const = default;
    };

    Uuid id;
    Source source;

    bool operator==(const TranscriptRequest&) const = default;
};

// Asks for the carousel sheet with a subject and, when one is already written, a script.
struct CarouselRequest {
    Uuid id;
    std::string subject;                   // empty by default
    std::optional<CarouselScript> script;  // none by default

    bool operator==(const CarouselRequest&) const = default;
};

}  // namespace pelmora
