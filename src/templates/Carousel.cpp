/*
 * Turns a list of written slides into finished pages, one design per slide, in a chosen look and
 * shape. The brand's colours are first reduced to a palette, then each slide is laid out by a
 * builder according to its role: opening hook, numbered point or closing call. The point pages are
 * measured together and, if their type sizes differ, laid out again under common limits so that
 * they match. The remaining functions serve this path or stand beside it: fitting text to a box,
 * cropping pictures, and naming and timing pages and projects.
 */
#include "templates/Carousel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "model/ColorContrast.h"
#include "model/UnicodeText.h"
#include "platform/language/TextSegments.h"
#include "render/TextLayout.h"
#include "sound/Graphemes.h"

namespace pelmora::Carousel {

namespace carousel_palette {

// Takes channels from 0 to 255 and returns an opaque colour; values outside that range aren't
// clamped.
RGBA byte(int r, int g, int b) {
    return RGBA{r / 255.0, g / 255.0, b / 255.0, 1};
}

// The WCAG contrast ratio, from 1 for equal luminance to 21 for black on white (1.05 / 0.05). The
// order of the arguments doesn't matter.
double contrast(const RGBA& a, const RGBA& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The limits are excluded here and included in the light and dark tests of the palette, so a
// colour falls into exactly one class. Change them in both places together.
bool isMid(double l) {
    return l > 0.03 && l < 0.82;
}

}  // namespace carousel_palette

// The brand's order sets the priority: the first colour of each class wins, and the look's own
// defaults fill the gaps. Some looks fix a role regardless of the brand: notes has white paper,
// photo has dark paper and white ink.
Palette Palette::derive(CarouselLook look, const CarouselBrand& brand) {
    using namespace carousel_palette;
    std::vector<RGBA> kept;
    // Mostly transparent colours are left out, since they couldn't stand as paper or ink.
    for (const RGBA& color : brand.colors)
        if (color.a > 0.5) kept.push_back(color);
    std::optional<RGBA> mid, light, dark;
    for (const RGBA& color : kept) {
        const double l = relativeLuminance(color);
        if (!mid && isMid(l)) mid = color;
        if (!light && l >= 0.82) light = color;
        if (!dark && l <= 0.03) dark = color;
    }
    const RGBA white{1, 1, 1, 1};
    Palette p;
    switch (look) {
        case CarouselLook::bold:
            p.primary = mid.value_or(byte(36, 64, 240));
            p.paper = light.value_or(byte(247, 243, 234));
            p.ink = dark.value_or(byte(18, 19, 26));
            break;
        case CarouselLook::editorial:
            p.primary = mid.value_or(byte(200, 69, 44));
            p.paper = light.value_or(byte(245, 240, 230));
            p.ink = dark.value_or(byte(23, 20, 15));
            break;
        case CarouselLook::notes:
            p.primary = mid.value_or(byte(47, 107, 255));
            p.paper = white;
            p.ink = dark.value_or(byte(16, 17, 20));
            break;
        case CarouselLook::photo:
            p.primary = mid.value_or(byte(17, 19, 24));
            p.paper = byte(13, 14, 18);
            p.ink = white;
            break;
    }
    // In the photo look the ink is white, so the dark alternative for text on the primary colour
    // is the paper.
    const RGBA on = look == CarouselLook::photo ? p.paper : p.ink;
    // White is favoured: the dark colour must have clearly more contrast to win. With 4.5 for
    // white, a dark contrast of 6 counts as 4.32 and loses, while 7 counts as 5.04 and wins.
    p.onPrimary = contrast(p.primary, on) * 0.72 <= contrast(p.primary, white) ? white : on;

    // Looks past the first kept colour for a mid tone. The primary may itself come from a later
    // place, for instance after a light first colour, hence the comparison with it.
    std::optional<RGBA> accent;
    for (std::size_t i = 1; i < kept.size() && !accent; ++i)
        if (isMid(relativeLuminance(kept[i])) && kept[i] != p.primary) accent = kept[i];
    p.accent = accent.value_or(p.primary);
    // An accent too close to the paper would vanish on it, so it gives way to the primary, or to
    // the ink if the primary is just as faint.
    if (contrast(p.accent, p.paper) < 2.2)
        p.accent = contrast(p.primary, p.paper) >= 2.2 ? p.primary : p.ink;
    return p;
}

// Works in two passes: every slide is laid out freely, then the points are laid out again if their
// sizes disagree. No slides give no pages.
std::vector<Design> makeProject(const std::vector<CarouselScript::Slide>& slides,
                                CarouselLook look, CarouselShape shape,
                                const CarouselBrand& brand,
                                const std::vector<CarouselPhoto>& photos) {
    if (slides.empty()) return {};
    const double height = shape == CarouselShape::portrait ? 1350
                          : shape == CarouselShape::tall   ? 1920
                                                           : 1080;
    const Palette palette = Palette::derive(look, brand);
    const int count = static_cast<int>(slides.size());

    // Makes a complete new builder on each call, so the second pass carries over no layers from
    // the first. Without caps the layout picks its own sizes.
    auto build = [&](int i, const Role& role, const std::optional<Caps>& caps) {
        Builder b;
        b.size = Size{1080, height};
        b.shape = shape;
        b.brand = brand;
        b.palette = palette;
        b.index = i;
        b.count = count;
        b.role = role;
        b.slide = slides[static_cast<std::size_t>(i)];
        b.caps = caps;
        switch (look) {
            case CarouselLook::bold: b.layoutBold(); break;
            case CarouselLook::editorial: b.layoutEditorial(); break;
            case CarouselLook::notes: b.layoutNotes(); break;
            case CarouselLook::photo:
                // Photos are reused in turn: with three photos, the slide at index 4 gets the
                // photo at index 1. The empty check also keeps the remainder from dividing by
                // zero.
                b.layoutPhoto(photos.empty() ? std::nullopt
                                             : std::optional(photos[static_cast<std::size_t>(i) %
                                                                    photos.size()]));
                break;
        }
        return b;
    };

    std::vector<std::pair<Builder, Role>> pairs;
    pairs.reserve(slides.size());
    for (int i = 0; i < count; ++i) {
        // The first test wins, so a single slide is a hook and not a close. Point numbers equal
        // the slide index, so the slide after the hook is point 1.
        const Role role = i == 0                      ? Role::hook()
                          : (i == count - 1 && count > 1) ? Role::close()
                                                          : Role::point(i);
        pairs.emplace_back(build(i, role, std::nullopt), role);
    }

    const std::vector<double> titles = fontSizes("Title", pairs);
    const std::vector<double> texts = fontSizes("Text", pairs);
    if (!titles.empty()) {
        const auto [titleMin, titleMax] = std::minmax_element(titles.begin(), titles.end());
        const bool textsDiffer =
            !texts.empty() && *std::max_element(texts.begin(), texts.end()) >
                                  *std::min_element(texts.begin(), texts.end());
        if (*titleMax > *titleMin || textsDiffer) {
            // The smallest size found becomes the limit for all: titles at 96, 88 and 80 are
            // capped at 80. If no page has a text layer, the largest double stands for no limit.
            const Caps caps{*titleMin, texts.empty()
                                           ? std::numeric_limits<double>::max()
                                           : *std::min_element(texts.begin(), texts.end())};
            for (int i = 0; i < count; ++i) {
                auto& [builder, role] = pairs[static_cast<std::size_t>(i)];
                // Hook and close keep their first layout, as their sizes weren't part of the
                // comparison.
                if (role.isPoint()) builder = build(i, role, caps);
            }
        }
    }

    std::vector<Design> pages;
    pages.reserve(pairs.size());
    for (auto& [builder, role] : pairs) {
        Design page;
        page.name = pageName(builder.slide, role);
        page.size = builder.size;
        page.background = builder.background;
        // Empties the builder's layers, so anything that needs them, such as the size comparison
        // above, must run before this loop.
        page.layers = CowVector<Layer>(std::move(builder.layers));
        page.duration = pageDuration(builder.slide, role);
        pages.push_back(std::move(page));
    }
    return pages;
}

// Splits at spaces and line or paragraph breaks only; tabs and no-break spaces stay inside a word.
// Runs of separators give no empty words.
std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = decodeUtf8At(text, at);
        const bool separator = c == U' ' || (c >= 0x0A && c <= 0x0D) || c == 0x85 ||
                               c == 0x2028 || c == 0x2029;
        if (separator) {
            if (!current.empty()) words.push_back(std::move(current));
            // A moved-from string has no promised content, so it is cleared before the next word
            // is gathered.
            current.clear();
        } else {
            current.append(text.substr(at, length));
        }
        at += length;
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

// A point is named by its number and the first four words of its title: point 2 with "Why small
// steps win every time" becomes "2 · Why small steps win". A title without words falls back to the
// number alone.
std::string pageName(const CarouselScript::Slide& slide, const Role& role) {
    switch (role.kind) {
        case Role::Kind::hook: return "Hook";
        case Role::Kind::close: return "Call to action";
        case Role::Kind::point: break;
    }
    std::string words;
    int taken = 0;
    std::string_view title = slide.title;
    std::size_t at = 0;
    while (at <= title.size() && taken < 4) {
        const std::size_t space = title.find(' ', at);
        const std::string_view piece =
            title.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
        // Consecutive spaces yield empty pieces, which neither count as words nor add a second
        // space.
        if (!piece.empty()) {
            if (!words.empty()) words += ' ';
            words += piece;
            ++taken;
        }
        if (space == std::string_view::npos) break;
        at = space + 1;
    }
    if (words.empty()) return fmt::format("Point {}", role.index);
    return fmt::format("{} · {}", role.index, words);
}

// Reading time at three words a second plus 1.2, held between a minimum and 7 seconds. Three words
// make 2.2 and are raised to 2.4 on a hook or 2.8 elsewhere; 18 words make 7.2 and are cut to 7.
// The space between title and text keeps their adjoining words from being counted as one.
double pageDuration(const CarouselScript::Slide& slide, const Role& role) {
    const double words = static_cast<double>(splitWords(slide.title + " " + slide.text).size());
    const double floor = role.kind == Role::Kind::hook ? 2.4 : 2.8;
    return std::min(std::max(words / 3 + 1.2, floor), 7.0);
}

// Looks at point pages only and at the first layer of that name on each. Pages without such a text
// layer are left out, so positions in the result don't correspond to pages.
std::vector<double> fontSizes(std::string_view name,
                              const std::vector<std::pair<Builder, Role>>& pairs) {
    std::vector<double> sizes;
    for (const auto& [builder, role] : pairs) {
        if (!role.isPoint()) continue;
        for (const Layer& layer : builder.layers) {
            if (layer.name != name) continue;
            if (const TextContent* text = layer.content.get<LayerContent::Text>())
                sizes.push_back(text->style.size);
            break;
        }
    }
    return sizes;
}

// Shrinks the type until the block fits the height and its longest words fit the width. It can
// still return text that overflows, once the size has reached the lowest limit. The result also
// tells how many sizes were measured.
FittedText fitText(const std::string& text, const TextStyle& style, double width,
                   double maxHeight, double floor) {
    std::vector<std::pair<std::size_t, std::string>> words;
    for (const auto& [start, length] : wordRanges(text)) {
        std::string word = text.substr(start, length);
        // The move is only a cast at this point; the word is emptied inside the call, after its
        // characters have been counted.
        words.emplace_back(countCharacters(word), std::move(word));
    }
    std::stable_sort(words.begin(), words.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Three words are measured rather than one because the word with the most characters isn't
    // necessarily the widest.
    if (words.size() > 3) words.resize(3);

    TextContent content{text, style};
    TextContent word{std::string(), style};
    for (int steps = 1;; ++steps) {
        const double s = content.style.size;
        const double height = measureHeight(content, width).height;
        double widest = 0;
        for (const auto& [characters, piece] : words) {
            word.text = piece;
            word.style.size = s;
            widest = std::max(widest, measureWidth(word));
        }
        // Too much height shrinks the type only down to the floor, but a word wider than the box
        // goes on shrinking it to 0.55 of the floor, since such a word would be broken or cut.
        const bool shrink = (s > floor && height > maxHeight) || widest > width;
        if (!shrink || s <= 0.55 * floor) return {content.style, height, steps};
        // Whole sizes, about 6 percent down each time, never jumping past the current limit: from
        // 100 with a floor of 60 it tries 94, 88, 82, 77, 72, 67, 62, then 60. Rounding down
        // guarantees progress even at small sizes.
        content.style.size = s > floor ? std::max(std::floor(0.94 * s), floor)
                                       : std::max(std::floor(0.94 * s), 0.55 * floor);
    }
}

// Returns the centred part of the picture, in fractions of its own size, that fills the frame
// without distortion. A 1600 by 900 picture in a square frame keeps its full height and 0.5625 of
// its width, starting at 0.21875.
Rect aspectFillCrop(double pictureWidth, double pictureHeight, double frameWidth,
                    double frameHeight) {
    // The negated tests also catch sizes that aren't numbers; the whole picture is then used
    // instead of dividing by zero.
    if (!(pictureWidth > 0) || !(pictureHeight > 0) || !(frameWidth > 0) || !(frameHeight > 0))
        return Rect{{0, 0}, {1, 1}};
    const double frameAspect = frameWidth / frameHeight;
    const double pictureAspect = pictureWidth / pictureHeight;
    if (frameAspect < pictureAspect) {
        const double w = frameAspect / pictureAspect;
        return Rect{{(1 - w) / 2, 0}, {w, 1}};
    }
    const double h = pictureAspect / frameAspect;
    return Rect{{0, (1 - h) / 2}, {1, h}};
}

namespace carousel_name {

// White space without the line breaks: blanks.
std::string trimBlankEnds(std::string_view text) {
    return std::string(trimBlanks(text));
}

// The text's first `count` characters.
std::string firstCharacters(const std::string& text, std::size_t count) {
    const std::vector<std::size_t> starts = characterStarts(text);
    if (starts.size() <= count) return text;
    // The cut falls on the byte where the next character starts, so no character is split.
    return text.substr(0, starts[count]);
}

bool isNameEdge(char32_t c) {
    return c == U' ' || c == U',' || c == U';' || c == U':' || c == 0xA0;
}

std::string trimNameEdges(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end) {
        const auto [c, length] = decodeUtf8At(text, begin);
        if (!isNameEdge(c)) break;
        begin += length;
    }
    while (end > begin) {
        // Steps back over UTF-8 continuation bytes to the first byte of the last character, as
        // decoding has to begin there.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const auto [c, length] = decodeUtf8At(text, start);
        if (!isNameEdge(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace carousel_name

// Derives the name from the first slide's title: one line, ideally its first sentence, at most 60
// characters.
std::string projectName(const std::vector<CarouselScript::Slide>& slides) {
    using namespace carousel_name;
    std::string name = slides.empty() ? std::string() : slides.front().title;
    // Has to come before the search for sentence ends, so that a full stop followed by a line
    // break counts as one.
    std::replace(name.begin(), name.end(), '\n', ' ');
    name = std::string(trimWhitespaceAndNewlines(name));
    // Each separator is tried on what the one before left, and only at its first occurrence. A
    // sentence under 12 characters is too short for a name: "Stop! Three habits that save hours.
    // Try one" is cut after "hours.", not after "Stop!".
    for (const std::string_view separator : {". ", "! ", "? "}) {
        const std::size_t at = name.find(separator);
        if (at == std::string::npos) continue;
        if (countCharacters(std::string_view(name).substr(0, at)) < 12) continue;
        // The trimmed text comes back as a string of its own, so assigning it to the name it was
        // cut from doesn't read overwritten memory.
        name = trimBlankEnds(std::string_view(name).substr(0, at + separator.size()));
    }
    // Only a full stop is dropped; a question or exclamation mark stays part of the name.
    if (!name.empty() && name.back() == '.') name.pop_back();
    if (countCharacters(name) >= 61) {
        // One character more than allowed is taken so that a word ending exactly at the 60th is
        // kept: the 61st is then the space to cut at. Without any space the name is cut hard at
        // 60.
        const std::string head = firstCharacters(name, 61);
        const std::size_t space = head.rfind(' ');
        name = trimNameEdges(space != std::string::npos ? head.substr(0, space)
                                                        : firstCharacters(name, 60));
    } else if (name.empty()) {
        // Reached without slides, with a blank title, or when the title was a lone full stop
        // removed above.
        name = "Carousel";
    }
    return name;
}

}  // namespace pelmora::Carousel
