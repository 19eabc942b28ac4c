// The four looks of script to video: their background pairs, text and accent colours, and the
// entrance and transition rows taken in rotation.

#include <array>
#include <cctype>

#include "autoedit/ScriptVideo.h"

namespace pelmora::ScriptVideo {

namespace {

// Converts 0 to 255 channels into the 0 to 1 range of RGBA, fully opaque. The looks are fixed
// tables chosen by a switch on the style: palettes, accents, entrances and transitions each have
// their own, and only the text colour is computed, from the background it will sit on. Lists are
// handed out as references or spans over static data, so nothing is copied and the results stay
// valid for the whole run. A new style needs an entry in each switch, or it silently gets the hype
// values.
constexpr RGBA fromBytes(int red, int green, int blue) {
    return RGBA{red / 255.0, green / 255.0, blue / 255.0, 1};
}

// The entrance lists differ in length from style to style, so an index that rotates through one
// must wrap at the size of the span returned by entrancePresets, not at a fixed number.
constexpr std::array<MotionPreset, 5> hypeEntrances{MotionPreset::slam, MotionPreset::kinetic,
                                                    MotionPreset::punch, MotionPreset::whip,
                                                    MotionPreset::springy};
constexpr std::array<MotionPreset, 4> cleanEntrances{MotionPreset::lineReveal, MotionPreset::blurIn,
                                                     MotionPreset::rise, MotionPreset::slideWords};
constexpr std::array<MotionPreset, 3> luxuryEntrances{MotionPreset::tracking,
                                                      MotionPreset::lineReveal, MotionPreset::blurIn};
constexpr std::array<MotionPreset, 4> comicEntrances{MotionPreset::slam, MotionPreset::pop,
                                                     MotionPreset::kinetic, MotionPreset::elastic};

// Kept apart from the entrances and often of another length, so the two rotations drift against
// each other: with five hype entrances and four transitions, the same pairing returns only after
// twenty steps.
constexpr std::array<TransitionKind, 4> hypeTransitions{TransitionKind::whip, TransitionKind::flash,
                                                        TransitionKind::zoomThrough,
                                                        TransitionKind::glitch};
constexpr std::array<TransitionKind, 3> cleanTransitions{TransitionKind::push,
                                                         TransitionKind::dissolve,
                                                         TransitionKind::wipe};
constexpr std::array<TransitionKind, 2> luxuryTransitions{TransitionKind::dissolve,
                                                          TransitionKind::lightLeak};
constexpr std::array<TransitionKind, 4> comicTransitions{TransitionKind::flash, TransitionKind::whip,
                                                         TransitionKind::iris,
                                                         TransitionKind::shatter};

}  // namespace

// Builds the display name from the raw value, "luxury" becoming "Luxury". It relies on raw values
// not being empty, since it writes to the first character.
std::string makeTitle(Style style) {
    std::string title(getRawValue(style));
    // The cast to unsigned char is required: std::toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    title.front() = char(std::toupper(static_cast<unsigned char>(title.front())));
    return title;
}

// No trimming or case folding happens first, so a title from makeTitle does not parse back into
// its style.
std::optional<Style> parseStyle(std::string_view text) {
    return parseRawValue<Style>(text);
}

const std::vector<std::pair<RGBA, RGBA>>& makePalette(Style style) {
    // Function-local statics are built on first use and live until the program ends, which is what
    // makes returning a reference valid.
    static const std::vector<std::pair<RGBA, RGBA>> hype{
        {fromBytes(27, 15, 74), fromBytes(59, 31, 160)},
        {fromBytes(255, 61, 110), fromBytes(255, 138, 61)},
        {fromBytes(10, 10, 18), fromBytes(35, 35, 58)},
        {fromBytes(0, 194, 255), fromBytes(106, 92, 255)}};
    static const std::vector<std::pair<RGBA, RGBA>> clean{
        {fromBytes(247, 245, 240), fromBytes(236, 231, 221)},
        {fromBytes(17, 19, 24), fromBytes(30, 34, 43)},
        {fromBytes(233, 241, 255), fromBytes(214, 228, 255)}};
    static const std::vector<std::pair<RGBA, RGBA>> luxury{
        {fromBytes(11, 9, 6), fromBytes(29, 23, 16)},
        {fromBytes(23, 18, 11), fromBytes(43, 34, 21)}};
    static const std::vector<std::pair<RGBA, RGBA>> comic{
        {fromBytes(255, 210, 63), fromBytes(255, 159, 28)},
        {fromBytes(58, 134, 255), fromBytes(34, 85, 204)},
        {fromBytes(255, 77, 109), fromBytes(201, 24, 74)},
        {fromBytes(123, 44, 191), fromBytes(60, 9, 108)}};
    // The palettes have different sizes, from two pairs for luxury to four for hype and comic, so
    // callers must ask the returned vector for its size.
    switch (style) {
        case Style::hype: return hype;
        case Style::clean: return clean;
        case Style::luxury: return luxury;
        case Style::comic: return comic;
    }
    // Reached only by a value outside the enumerators listed above.
    return hype;
}

RGBA makeTextColor(Style style, double red, double green, double blue) {
    // Luxury ignores the background given, which works because both of its palette pairs are dark.
    if (style == Style::luxury) return fromBytes(243, 230, 200);
    // Channels are expected in the 0 to 1 range. The weights add up to 1, so the result stays in
    // that range too. The comic yellow 255, 210, 63 gives about 0.81 and takes dark text; the hype
    // pink 255, 61, 110 gives about 0.49 and takes white.
    const double luminance = 0.3 * red + 0.59 * green + 0.11 * blue;
    return luminance > 0.6 ? fromBytes(17, 19, 24) : fromBytes(255, 255, 255);
}

RGBA makeAccentColor(Style style) {
    switch (style) {
        case Style::hype: return fromBytes(255, 225, 77);
        case Style::clean: return fromBytes(59, 130, 246);
        case Style::luxury: return fromBytes(217, 178, 107);
        case Style::comic: return fromBytes(255, 255, 255);
    }
    return fromBytes(255, 225, 77);
}

// The spans point at the constant arrays above, which have static storage, so a caller may keep
// one.
std::span<const MotionPreset> entrancePresets(Style style) {
    switch (style) {
        case Style::hype: return hypeEntrances;
        case Style::clean: return cleanEntrances;
        case Style::luxury: return luxuryEntrances;
        case Style::comic: return comicEntrances;
    }
    return hypeEntrances;
}

std::span<const TransitionKind> transitions(Style style) {
    switch (style) {
        case Style::hype: return hypeTransitions;
        case Style::clean: return cleanTransitions;
        case Style::luxury: return luxuryTransitions;
        case Style::comic: return comicTransitions;
    }
    return hypeTransitions;
}

}  // namespace pelmora::ScriptVideo
