/*
 * Looks up what the editing surfaces need for each slider and decides whether an edit group
 * changes anything. A single table, indexed by the key's numeric value, feeds the title, range and
 * member lookups through infoFor. The neutrality tests read only the stored numbers and compare
 * exactly, so a value of 0.0001 already counts as an edit. The record definitions at the end list
 * the members of each struct for JSON.
 */
#include "model/Adjustments.h"
#include "model/Json.h"

#include <string>

namespace pelmora {

namespace {

struct KeyInfo {
    std::string_view title;
    AdjustmentRange range;
    double Adjustments::*member;
};

// Rows stand in enumerator order because the key's number is the index: hue is 11 and finds the
// row with -180 to 180. The size check below compares counts only, so a new key needs its row at
// the matching place.
constexpr std::array<KeyInfo, 18> keyInfo{{
    {"Exposure", {-3, 3}, &Adjustments::exposure},
    {"Brightness", {-1, 1}, &Adjustments::brightness},
    {"Contrast", {-1, 1}, &Adjustments::contrast},
    {"Highlights", {-1, 1}, &Adjustments::highlights},
    {"Shadows", {-1, 1}, &Adjustments::shadows},
    {"Whites", {-1, 1}, &Adjustments::whites},
    {"Blacks", {-1, 1}, &Adjustments::blacks},
    {"Saturation", {-1, 1}, &Adjustments::saturation},
    {"Vibrance", {-1, 1}, &Adjustments::vibrance},
    {"Temperature", {-1, 1}, &Adjustments::temperature},
    {"Tint", {-1, 1}, &Adjustments::tint},
    {"Hue", {-180, 180}, &Adjustments::hue},
    {"Sharpness", {0, 1}, &Adjustments::sharpen},
    {"Clarity", {-1, 1}, &Adjustments::clarity},
    {"Vignette", {-1, 1}, &Adjustments::vignette},
    {"Grain", {0, 1}, &Adjustments::grain},
    {"Blur", {0, 1}, &Adjustments::blur},
    {"Fade", {0, 1}, &Adjustments::fade},
}};
static_assert(keyInfo.size() == EnumNames<AdjustmentKey>::values.size());

// A value cast from outside the enumeration falls back to the first key rather than
// reading past the table.
const KeyInfo& infoFor(AdjustmentKey key) {
    // A negative value turns into a huge unsigned one, so the single comparison covers both ends:
    // -1 and 18 both give the exposure row.
    auto i = static_cast<std::size_t>(key);
    return keyInfo[i < keyInfo.size() ? i : 0];
}

}  // namespace

std::string_view getTitle(AdjustmentKey key) {
    return infoFor(key).title;
}

AdjustmentRange getRange(AdjustmentKey key) {
    return infoFor(key).range;
}

double Adjustments::*getKeyPath(AdjustmentKey key) {
    return infoFor(key).member;
}

bool Curves::isIdentity() const {
    for (const auto* channel : {&rgb, &red, &green, &blue})
        if (*channel != identityPoints) return false;
    return true;
}

bool Levels::isIdentity() const {
    return inBlack == 0 && inWhite == 1 && gamma == 1 && outBlack == 0 && outWhite == 1;
}

bool ColorMixer::isNeutral() const {
    for (const auto& b : bands)
        for (double v : b)
            if (v != 0) return false;
    return true;
}

bool ColorGrading::isNeutral() const {
    // Default wheels pass although their hues are 220, 30 and 45.
    for (const auto* w : {&shadows, &midtones, &highlights})
        if (w->saturation != 0 || w->luminance != 0) return false;
    return true;
}

PELMORA_DEFINE_RECORD(Curves, rgb, red, green, blue)
PELMORA_DEFINE_RECORD(Levels, inBlack, inWhite, gamma, outBlack, outWhite)
PELMORA_DEFINE_RECORD(ColorMixer, bands)
PELMORA_DEFINE_RECORD(ColorGrading::Wheel, hue, saturation, luminance)
PELMORA_DEFINE_RECORD(ColorGrading, shadows, midtones, highlights, balance, blending)
PELMORA_DEFINE_RECORD(Adjustments, exposure, brightness, contrast, highlights, shadows, whites,
                      blacks, saturation, vibrance, temperature, tint, hue, sharpen, clarity,
                      vignette, grain, blur, fade, curves, levels, invert, mixer, grading)

}  // namespace pelmora
