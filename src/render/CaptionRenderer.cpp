/*
 * Produces a caption's image for one moment. The time picks a page and its spoken word, the page's
 * words become one string with a range per word, and those ranges carry the preset's colours,
 * boxes or gradients into the rasterizer. The resulting bitmap depends on the spoken word but not
 * on the exact time, so it can be reused from frame to frame, while glow, placement, scaling and
 * fading are applied to it afterwards on each call. Ranges and page words must stay in step, since
 * spans are looked up by word index.
 */
#include "render/CaptionRenderer.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include <QString>

#include "model/CaptionGradient.h"
#include "model/Curve.h"
#include "model/Hashing.h"
#include "platform/core/CachePurges.h"
#include "render/TextLayout.h"

namespace pelmora {
namespace {

bool isKey(const CaptionWord& word) {
    return word.key.value_or(false);
}

bool endsSentence(const std::string& text) {
    return !text.empty() && (text.back() == '.' || text.back() == '?' || text.back() == '!');
}

// The constant image has no bounds of its own; the crop gives it the layer's extent.
Image clearImage(double w, double h) {
    return Image::constant({0, 0, 0, 0}).cropped(ImageRect::make(0, 0, w, h));
}

Image withAlpha(const Image& image, double a) {
    ColorMatrix m;
    m.a = {0, 0, 0, float(a)};
    return image.colorMatrix(m);
}

double ease(double x, const Curve& curve) {
    return curve.evaluate(x);
}

}  // namespace

CostCache<std::string, QImage>& CaptionRenderer::cache() {
    static CostCache<std::string, QImage>* const shared = [] {
        auto* made = new CostCache<std::string, QImage>({0, 48});  // lives with the process
        followLimitShare(*made);
        return made;
    }();
    return *shared;
}

// A page is closed only when a further word arrives, judged by the word before it, so a full stop
// on the last word leaves no empty page behind. Seven words without pauses or marks at three per
// line give pages of 3, 3 and 1.
std::vector<std::vector<CaptionWord>> CaptionRenderer::makePages(const CaptionContent& content) {
    std::vector<std::vector<CaptionWord>> pages;
    if (content.showsWhole.value_or(false)) {
        if (!content.words.empty()) pages.push_back(content.words);
        return pages;
    }
    std::vector<CaptionWord> page;
    for (const CaptionWord& word : content.words) {
        if (!page.empty()) {
            const CaptionWord& previous = page.back();
            // A pause written as 0.6 s stays within the page even when the subtraction of the
            // two times rounds just above it.
            if (content.wordsPerLine < 1 || word.start - previous.end > 0.6 + 1e-9 ||
                std::int64_t(page.size()) >= content.wordsPerLine || endsSentence(previous.text)) {
                pages.push_back(std::move(page));
                // Puts the moved-from vector back into a known empty state before it is filled
                // again.
                page.clear();
            }
        }
        page.push_back(word);
    }
    if (!page.empty()) pages.push_back(std::move(page));
    return pages;
}

std::optional<CaptionRenderer::Shown> CaptionRenderer::findShown(const CaptionContent& content,
                                                                 double t) {
    const std::vector<std::vector<CaptionWord>> pages = makePages(content);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::vector<CaptionWord>& page = pages[i];
        // makePages returns no empty page, so front and back exist here.
        const double first = page.front().start, last = page.back().end;
        const double from = first - 0.05;
        // For a page ending at 2.0 with the next starting at 2.3, until is 2.3; with the next at
        // 4.0 it is 2.8. The last page ends at 2.5, as its 0.5 is below the 0.8 cap. The next
        // page's interval opens 0.05 before its first word, and in that overlap the earlier page
        // wins because the search runs in order.
        const double next = i + 1 < pages.size() ? pages[i + 1].front().start : last + 0.5;
        const double until = std::min(last + 0.8, next);
        // Written as a negated test so that a NaN time or bound matches no page.
        if (!(from <= t && t < until)) continue;
        std::optional<int> active;
        // The loop runs on to the last word already begun, so a word stays active through the
        // pause after it. A page appears 0.05 s early but its first word activates 0.02 s early,
        // which leaves about 0.03 s with no active word.
        for (std::size_t w = 0; w < page.size(); ++w)
            if (page[w].start - 0.02 <= t) active = int(w);
        return Shown{page, active, int(i), from, until};
    }
    return std::nullopt;
}

// The blur follows the font size: at 40 pixels, k = 0.05 gives a sigma of 2 and k = 0.45 one of
// 18.
Image CaptionRenderer::makeGlowLayer(const Image& image, double k, double a, double fontPixels) {
    return withAlpha(image.clampedToExtent().gaussianBlurred(k * fontPixels), a);
}

CaptionRenderer::PageText CaptionRenderer::makePageText(const CaptionContent& content,
                                                        const std::vector<CaptionWord>& words) {
    QString joined;
    std::vector<TextRange> ranges;
    for (const CaptionWord& word : words) {
        if (!joined.isEmpty()) joined += QLatin1Char(' ');
        QString text = QString::fromStdString(word.text);
        if (content.style.uppercase) text = text.toUpper();
        // Measured after upper-casing, which can change the length (a sharp s becomes SS), and
        // after the space was added. "Hi you" gives {0, 2} and {3, 3}.
        ranges.push_back({joined.size(), text.size()});
        joined += text;
    }
    return {joined.toStdString(), std::move(ranges)};
}

CaptionRenderer::Spans CaptionRenderer::makeSpans(const CaptionContent& content, const Shown& shown,
                                                  const std::vector<TextRange>& ranges) {
    const std::vector<CaptionWord>& words = shown.words;
    const std::optional<int> active = shown.active;
    std::vector<int> keys, lit;
    for (std::size_t i = 0; i < words.size() && i < ranges.size(); ++i) {
        if (isKey(words[i])) keys.push_back(int(i));
        if (isKey(words[i]) || (active && *active == int(i))) lit.push_back(int(i));
    }
    // The index is checked against the ranges because the cases below use it without a further
    // check.
    const bool hasActive = active && *active >= 0 && std::size_t(*active) < ranges.size();
    const RGBA activeColor = content.activeColor;
    const auto colored = [&](int i) {
        return ActiveWord{ranges[std::size_t(i)], activeColor, {}, {}};
    };
    Spans out;
    // The key words are the starting point for every preset; pill, neon and gradient clear them
    // and build their own list.
    for (const int i : keys) out.words.push_back(colored(i));
    switch (content.preset) {
        case CaptionPreset::karaoke:
        case CaptionPreset::pop:
        case CaptionPreset::bounce:
            if (hasActive) out.activeWord = colored(*active);
            break;
        case CaptionPreset::box:
            if (hasActive) {
                ActiveWord word{ranges[std::size_t(*active)], {}, activeColor, {}};
                // A key word inside the box keeps the text's colour.
                if (isKey(words[std::size_t(*active)]))
                    word.color = content.style.fill.getSolidColor();
                out.activeWord = word;
            }
            break;
        case CaptionPreset::pill: {
            // The set removes duplicates and keeps the spans in text order: spoken word 2 with key
            // words 1 and 5 gives 0, 1, 2, 5.
            std::set<int> chosen(keys.begin(), keys.end());
            if (hasActive)
                for (int i = 0; i <= *active; ++i) chosen.insert(i);
            out.words.clear();
            for (const int i : chosen) out.words.push_back(colored(i));
            out.joinedHighlight = true;
            break;
        }
        case CaptionPreset::neon:
            out.words.clear();
            for (const int i : lit) out.words.push_back(colored(i));
            break;
        case CaptionPreset::gradient:
            out.words.clear();
            for (const int i : lit)
                out.words.push_back(ActiveWord{
                    ranges[std::size_t(i)], {}, {}, makeCaptionGradientFill(activeColor)});
            break;
        case CaptionPreset::clean:
        case CaptionPreset::slam:
            break;
    }
    return out;
}

Image CaptionRenderer::render(const CaptionContent& content,
                              const std::optional<std::vector<GlyphPoseFunction>>& poses, double W,
                              double H, double s, double t, double p) {
    // Rejected up front, because these numbers go into the layout, the bitmap size and the cache
    // key.
    if (!std::isfinite(W) || !std::isfinite(H) || !std::isfinite(s) || !std::isfinite(t) ||
        !std::isfinite(p) || !std::isfinite(content.style.size))
        return Image();
    const std::optional<Shown> shown = findShown(content, t);
    if (!shown) return clearImage(W, H);
    const std::vector<CaptionWord>& words = shown->words;

    const PageText pageText = makePageText(content, words);
    const std::string& text = pageText.text;

    const CaptionPreset preset = content.preset;
    // Bounce grows the page by up to 12% about its centre, so it needs room at the sides. At W =
    // 1000 and no other padding, 60 pixels a side leave a half width of 440, which grows to 492.8
    // and still fits within 500.
    if (preset == CaptionPreset::bounce) p += std::ceil(0.06 * W);
    // Layout is in points, so the padded pixel width is divided by the scale: W = 1000, p = 20 and
    // s = 2 give 480.
    const double layoutWidth = (W - 2 * p) / s;

    TextStyle style = content.style;
    // Slam shrinks a page too wide for one line. With a natural width of 600 and a layout width of
    // 500, the size is multiplied by 480 / 600 = 0.8. This must come before the height is measured
    // and F is computed, as both use the reduced size.
    if (preset == CaptionPreset::slam) {
        const double natural = measureWidth(TextContent{text, style});
        if (0.96 * layoutWidth < natural && natural > 0)
            style.size = style.size * 0.96 * layoutWidth / natural;
    }

    const std::optional<int> active = shown->active;
    std::vector<int> keys, lit;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (isKey(words[i])) keys.push_back(int(i));
        if (isKey(words[i]) || (active && *active == int(i))) lit.push_back(int(i));
    }
    const Spans styled = makeSpans(content, *shown, pageText.ranges);
    const std::vector<ActiveWord>& spans = styled.words;
    const std::optional<ActiveWord>& activeWord = styled.activeWord;

    const TextContent page{text, style};
    const double measured = measureHeight(page, layoutWidth).height;
    // The bitmap is only as tall as the text and its padding, capped at the layer. It starts at y
    // = 0, which is why the page stands at the bottom.
    const double h = std::min(2 * p + std::ceil(s * measured), H);
    if (!std::isfinite(h)) return Image();

    std::string keyList = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) keyList += ',';
        keyList += std::to_string(keys[i]);
    }
    keyList += "]";
    // The spoken word and the key words are part of the key because they change the colouring. The
    // time is left out, so all frames showing the same word active can share one bitmap.
    const std::string key = fmt::format("{} {} {} {} {} {} {}\u00d7{} {}", hashValue(content.style),
                                        getRawValue(preset), hashValue(content.activeColor), text,
                                        active ? *active : -1, keyList, W, h, s);

    const auto draw = [&](const std::string& cacheKey, const std::optional<ActiveWord>& word,
                          const std::vector<ActiveWord>& wordSpans,
                          bool joinedHighlight) -> std::optional<QImage> {
        if (!poses) {
            if (std::optional<QImage> hit = cache().get(cacheKey)) return hit;
        }
        std::optional<QImage> bitmap = TextRasterizer::render(page, std::nullopt, word, wordSpans,
                                                              joinedHighlight, poses, W, h, s, p);
        // A failed drawing is not stored, so the next call tries again. Each bitmap costs 1
        // whatever its size.
        if (bitmap && !poses) cache().put(cacheKey, *bitmap, 1);
        return bitmap;
    };

    const std::optional<QImage> bitmap = draw(key, activeWord, spans, styled.joinedHighlight);
    if (!bitmap) return clearImage(W, H);
    Image img = Image::fromBitmap(*bitmap);
    // The canvas is both the area the result is cropped to and, through its centre, the fixed
    // point of the scaling below. Presets that move the page must update it along with the image.
    ImageRect canvas = ImageRect::make(0, 0, bitmap->width(), bitmap->height());
    const double F = s * style.size;

    if (preset == CaptionPreset::neon && !lit.empty()) {
        std::vector<ActiveWord> litSpans;
        // Neon draws the page a second time for its glow. The unlit words are made transparent
        // instead of being left out, so the line breaks stay the same and the glow lies exactly
        // behind its words.
        for (std::size_t i = 0; i < words.size(); ++i)
            if (std::find(lit.begin(), lit.end(), int(i)) == lit.end())
                litSpans.push_back(ActiveWord{pageText.ranges[i], RGBA{0, 0, 0, 0}, {}, {}});
        litSpans.insert(litSpans.end(), spans.begin(), spans.end());
        // The suffix keeps this drawing apart from the normal one in the cache.
        if (const std::optional<QImage> litBitmap =
                draw(key + " lit", std::nullopt, litSpans, false)) {
            const Image litImage = Image::fromBitmap(*litBitmap);
            const Image glow = makeGlowLayer(litImage, 0.05, 0.9, F)
                                   .over(makeGlowLayer(litImage, 0.18, 0.7, F)
                                             .over(makeGlowLayer(litImage, 0.45, 0.5, F)));
            // Room for the glow above and below, limited by the free height. With F = 40, H = 400
            // and h = 100, m is min(150, 36) = 36 and the canvas becomes 172 high; a page filling
            // the layer gets 0.
            const double m = std::max(0.0, std::min(std::floor((H - h) / 2), std::ceil(0.9 * F)));
            const Affine lift = Affine::translation(0, m);
            img = img.transformed(lift).over(glow.transformed(lift));
            canvas = ImageRect::make(0, 0, litBitmap->width(), h + 2 * m);
        }
    }
    if (preset == CaptionPreset::slam) {
        img = img.transformed(Affine::translation(0, std::floor((H - h) / 2)));
        canvas = ImageRect::make(0, 0, W, H);
    }

    // Motion: a is the time since the page began.
    const double a = t - words.front().start;
    const Curve outQuint = Curve::bezier(0.16, 1, 0.3, 1);
    const Curve overshoot = Curve::bezier(0.34, 1.56, 0.64, 1);
    double dx = 0, dy = 0, k = 1, o = 1;
    switch (preset) {
        case CaptionPreset::pop:
            k = a < 0 ? 0.85 : 0.85 + 0.15 * std::min(a / 0.12, 1.0);
            break;
        case CaptionPreset::bounce:
            // Half a sine wave: the scale peaks at 1.12 after 0.09 s and is back at 1 from 0.18 s
            // on.
            k = a < 0 ? 1 : 1 + 0.12 * std::sin(std::min(a / 0.18, 1.0) * M_PI);
            break;
        case CaptionPreset::neon:
            dx = -0.08 * F * (1 - ease(a / 0.14, outQuint));
            break;
        case CaptionPreset::slam: {
            // Pages take turns by index: dropping from above, sliding in from the left, growing,
            // sliding in from the right.
            switch (shown->index % 4) {
                case 0:
                    dy = 0.55 * F * (1 - ease(a / 0.22, overshoot));
                    break;
                case 1:
                    dx = -0.9 * F * (1 - ease(a / 0.2, outQuint));
                    break;
                case 2:
                    k = 0.4 + 0.6 * ease(a / 0.24, overshoot);
                    break;
                default:
                    dx = 0.9 * F * (1 - ease(a / 0.2, outQuint));
                    break;
            }
            o = std::clamp((t - shown->from) / 0.07, 0.0, 1.0);
            // Only pages shown longer than 0.4 s fade out. With 0.05 s left, q is 0.5, which
            // halves the opacity and scales by 0.97.
            if (shown->until - shown->from > 0.4) {
                const double q = std::clamp((shown->until - t) / 0.1, 0.0, 1.0);
                o *= q;
                k *= 0.94 + 0.06 * q;
            }
            break;
        }
        default:
            break;
    }
    if (k != 1 || dx != 0 || dy != 0) {
        const double cx = canvas.x + canvas.width / 2, cy = canvas.y + canvas.height / 2;
        // Moves the canvas centre to the origin, scales there, then moves it back with the offset
        // added, so scaling does not shift the page.
        img = img.transformed(Affine::translation(-cx, -cy)
                                  .then(Affine::scale(k, k))
                                  .then(Affine::translation(cx + dx, cy + dy)));
    }
    if (o < 0.999) img = withAlpha(img, o);
    // Laying the image over a clear canvas gives the result the canvas's full extent even where
    // motion moved the page away. The crops then cut off glow and motion beyond the canvas and the
    // layer.
    return img.over(Image::constant({0, 0, 0, 0}).cropped(canvas))
        .cropped(canvas)
        .cropped(ImageRect::make(0, 0, W, H));
}

}  // namespace pelmora
