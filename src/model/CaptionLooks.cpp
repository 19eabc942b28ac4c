/*
 * Turns a caption look into concrete data: text style, active colour and rectangle, all derived
 * from the canvas size. Changing a clip's look combines these: the new style is built first,
 * because its font size decides how tall slam's frame must be. Functions that edit a clip fetch
 * its caption content and do nothing when there is none.
 */
#include "model/CaptionLooks.h"

#include <algorithm>

namespace pelmora {

namespace {

bool isLandscape(double W, double H) {
    // 1920 x 1080 is landscape (1296 < 1920); a square canvas is not, and takes the portrait
    // values.
    return H * 1.2 < W;
}

constexpr RGBA white{1, 1, 1, 1};
constexpr RGBA black{0, 0, 0, 1};

}  // namespace

bool isStyledLook(CaptionPreset look) {
    return look == CaptionPreset::pill || look == CaptionPreset::neon ||
           look == CaptionPreset::gradient || look == CaptionPreset::slam;
}

std::string joinWords(const CaptionContent& content) {
    std::string text;
    for (const CaptionWord& word : content.words) {
        // Compares addresses, not texts, so a later word that reads the same as the first still
        // gets its space.
        if (&word != &content.words.front()) text += ' ';
        text += word.text;
    }
    return text;
}

TextStyle makeCaptionStyle(CaptionPreset look, double W, double H) {
    const bool landscape = isLandscape(W, H);
    TextStyle style;
    // The values set before the switch are the shared base; each look below overrides only what
    // differs. On a 1920 x 1080 canvas the base size is 54, on 1080 x 1920 it is 76.8.
    style.fontName = "Avenir Next";
    style.weight = FontWeight::heavy;
    style.size = (landscape ? 0.05 : 0.04) * H;
    style.fill = Fill::color(white);
    style.uppercase = true;
    style.strokeColor = black;
    style.strokeWidth = 0.08;
    switch (look) {
        case CaptionPreset::karaoke:
        case CaptionPreset::pop:
        case CaptionPreset::bounce:
            break;
        case CaptionPreset::box:
            style.strokeColor = std::nullopt;
            style.strokeWidth = 0;
            break;
        case CaptionPreset::clean:
            style.uppercase = false;
            break;
        case CaptionPreset::pill:
            style.weight = FontWeight::bold;
            style.fill = Fill::color({156.0 / 255, 156.0 / 255, 163.0 / 255, 1});
            style.uppercase = false;
            style.letterSpacing = -0.01;
            style.strokeColor = std::nullopt;
            style.strokeWidth = 0;
            style.highlight = RGBA{242.0 / 255, 241.0 / 255, 243.0 / 255, 1};
            style.highlightPadding = 0.62;
            style.highlightRadius = 0.32;
            break;
        case CaptionPreset::neon:
            // The same colour as this look's active colour but at alpha 0.34, so the spoken word
            // differs by opacity alone.
            style.fill = Fill::color({25.0 / 255, 240.0 / 255, 1, 0.34});
            style.letterSpacing = 0.02;
            style.strokeColor = std::nullopt;
            style.strokeWidth = 0;
            break;
        case CaptionPreset::gradient:
            style.uppercase = false;
            style.strokeWidth = 0.05;
            break;
        case CaptionPreset::slam:
            style.fontName = "Avenir Next Condensed";
            style.size = (landscape ? 0.14 : 0.105) * H;
            style.lineHeight = 1.0;
            style.strokeWidth = 0.05;
            break;
    }
    return style;
}

RGBA makeCaptionActiveColor(CaptionPreset look) {
    switch (look) {
        case CaptionPreset::pill:
            return {23.0 / 255, 24.0 / 255, 26.0 / 255, 1};
        case CaptionPreset::neon:
            return {25.0 / 255, 240.0 / 255, 1, 1};
        case CaptionPreset::gradient:
            return {1, 32.0 / 255, 99.0 / 255, 1};
        default:
            return {1, 214.0 / 255, 10.0 / 255, 1};
    }
}

Rect makeCaptionRect(double W, double H) {
    if (isLandscape(W, H)) return {{0.1 * W, 0.78 * H}, {0.8 * W, 0.16 * H}};
    // On 1080 x 1920 the test is 1404 < 1920, so the margin is 0.12: x = 129.6 and width 820.8.
    const double margin = 1.3 * W < H ? 0.12 : 0.06;
    return {{margin * W, 0.66 * H}, {(1 - 2 * margin) * W, 0.16 * H}};
}

Rect makeCaptionFrame(CaptionPreset look, double W, double H, double fontSize) {
    const Rect rect = makeCaptionRect(W, H);
    return look == CaptionPreset::slam ? fitSlamFrame(rect, fontSize, W, H) : rect;
}

Rect fitSlamFrame(const Rect& rect, double fontSize, [[maybe_unused]] double W, double H) {
    double height = std::max(rect.size.height, 2.4 * fontSize);
    // Capping the height first keeps H - height from going negative, so the last clamp cannot push
    // y above the top. Slam on 1920 x 1080 has size 151.2 and needs height 362.88; centring on the
    // standard band gives y = 747.36, which is then held at 717.12.
    height = std::min(height, H);
    double y = std::max(rect.origin.y + rect.size.height / 2 - height / 2, 0.0);
    y = std::min(H - height, y);
    return {{rect.origin.x, y}, {rect.size.width, height}};
}

void applyCaptionLook(CaptionPreset look, Clip& clip, double W, double H) {
    CaptionContent* caption = clip.layer.content.getMutable<LayerContent::Caption>();
    if (!caption) return;
    // Read before the preset is overwritten, since the steps below depend on which look is being
    // left.
    const CaptionPreset old = caption->preset;
    if (look == old) return;
    caption->preset = look;
    // Between two unstyled looks only the preset changes; style, active colour and frame stay as
    // they are.
    if (!isStyledLook(look) && !isStyledLook(old)) return;

    TextStyle style = makeCaptionStyle(look, W, H);
    style.alignment = caption->style.alignment;
    const bool slamInvolved = look == CaptionPreset::slam || old == CaptionPreset::slam;
    // Slam's size is on a much larger scale than the others, so a size is carried over only when
    // neither look is slam.
    if (!slamInvolved) style.size = caption->style.size;
    caption->style = style;
    caption->activeColor = makeCaptionActiveColor(look);

    Rect& frame = clip.layer.frame;
    if (look == CaptionPreset::slam) {
        caption->wordsPerLine = 1;
        caption->showsWhole = std::nullopt;
        // Uses the size just built for slam, so the style has to be settled before the frame.
        frame = fitSlamFrame(frame, style.size, W, H);
    } else if (old == CaptionPreset::slam) {
        const auto count = static_cast<std::int64_t>(caption->words.size());
        // Eight words give a line of 8, three words a line of 5.
        caption->wordsPerLine = count > 5 ? count : 5;
        const double height = makeCaptionRect(W, H).size.height;
        // The band shrinks around the frame's current middle, so a caption the user moved stays
        // near its place; x and width are untouched.
        const double middle = frame.origin.y + frame.size.height / 2;
        frame.origin.y = std::min(H - height, std::max(middle - height / 2, 0.0));
        frame.size.height = height;
    }
}

void toggleKeyWord(Clip& clip, std::int64_t index) {
    CaptionContent* caption = clip.layer.content.getMutable<LayerContent::Caption>();
    // The index is checked while still signed; a negative one cast to size_t would become huge.
    if (!caption || index < 0 || index >= static_cast<std::int64_t>(caption->words.size())) return;
    std::optional<bool>& key = caption->words[static_cast<std::size_t>(index)].key;
    // An unset optional compares unequal to true, so unset and false both become true.
    key = key == true ? std::nullopt : std::optional<bool>(true);
}

}  // namespace pelmora
