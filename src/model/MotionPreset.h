#pragma once
// The entrance and exit motions of a clip, and the families the inspector groups them under.

#include <string_view>

#include "model/JsonRecord.h"

namespace pelmora {

enum class MotionPreset {
    none,
    fade,
    pop,
    bounce,
    slideUp,
    slideDown,
    slideLeft,
    slideRight,
    zoomIn,
    zoomOut,
    blur,
    drop,
    spin,
    swing,
    stretch,
    flicker,
    glitch,
    wipe,
    revealUp,
    whip,
    flip,
    punch,
    skew,
    iris,
    elastic,
    slam,
    pixelate,
    shatter,
    // From here to slideWords: texts and captions only, by letter, word or line.
    typewriter,
    letters,
    rise,
    words,
    wave,
    cascade,
    converge,
    decode,
    neon,
    lineReveal,
    blurIn,
    tracking,
    flipUp,
    springy,
    kinetic,
    shimmer,
    slideWords,
    count,
};

PELMORA_ENUM_NAMES(MotionPreset, none, fade, pop, bounce, slideUp, slideDown, slideLeft, slideRight,
                   zoomIn, zoomOut, blur, drop, spin, swing, stretch, flicker, glitch, wipe,
                   revealUp, whip, flip, punch, skew, iris, elastic, slam, pixelate, shatter,
                   typewriter, letters, rise, words, wave, cascade, converge, decode, neon,
                   lineReveal, blurIn, tracking, flipUp, springy, kinetic, shimmer, slideWords,
                   count)

std::string_view getTitle(MotionPreset preset);
// Seconds an entrance or exit lasts when the clip gives no length.
double getDefaultDuration(MotionPreset preset);
bool isZoom(MotionPreset preset);

// The inspector's headings; never stored in a project. The raw values are the titles.
enum class MotionPresetFamily { essential, reveal, energetic, letters, effects };

template <>
struct EnumNames<MotionPresetFamily> {
    static constexpr std::string_view typeName = "Family";
    static constexpr auto values =
        std::to_array<std::string_view>({"Essential", "Reveal", "Energetic", "Letters", "Effects"});
};

MotionPresetFamily getFamily(MotionPreset preset);

}  // namespace pelmora
