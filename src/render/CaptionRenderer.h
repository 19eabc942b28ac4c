#pragma once
// Draws a caption layer at a time: splits its timed words into pages, finds the page and the
// spoken word shown, styles the spans by the caption's preset, draws the text with the text
// rasterizer, and adds the preset's glow and motion. Still bitmaps (drawn without glyph poses)
// are kept in a cache of 48 entries shared by every caption of the process.

#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "model/LayerContent.h"
#include "platform/core/CostCache.h"
#include "platform/imaging/Image.h"
#include "render/TextRasterizer.h"

namespace pelmora {

struct CaptionRenderer {
    // The page shown at a time, its spoken word and the interval it shows in.
    struct Shown {
        std::vector<CaptionWord> words;
        std::optional<int> active;  // index in the page of the spoken word
        int index = 0;              // the page's index
        double from = 0;
        double until = 0;
        bool operator==(const Shown&) const = default;
    };

    // The caption at time t in a W x H pixel layer (extent (0, 0, W, H), y upward): the page
    // stands at the layer's bottom (neon lifts it, slam centres it). `s` is pixels per point
    // and `p` the padding in pixels. With poses the glyphs are drawn posed and never cached.
    // A clear image without a page or when drawing fails; the empty image when a size, the
    // scale, the time or the padding is not finite.
    static Image render(const CaptionContent& content,
                        const std::optional<std::vector<GlyphPoseFunction>>& poses, double W,
                        double H, double s, double t, double p);

    // Words in order, a new page after a full stop, question or exclamation mark, a pause of
    // more than 0.6 s, or wordsPerLine words (every word its own page below 1); one page of
    // all words when shown whole.
    static std::vector<std::vector<CaptionWord>> makePages(const CaptionContent& content);

    // The first page whose interval [first start - 0.05, min(last end + 0.8, next start (or
    // last end + 0.5))) holds t, with the last word whose start - 0.02 is at or before t.
    static std::optional<Shown> findShown(const CaptionContent& content, double t);

    // The page's words joined by single spaces (each upper-cased first when the style says
    // so) and each word's range in UTF-16 units.
    struct PageText {
        std::string text;
        std::vector<TextRange> ranges;
    };
    static PageText makePageText(const CaptionContent& content,
                                 const std::vector<CaptionWord>& words);

    // The styled spans of a shown page by preset: key words in the active colour, plus the
    // spoken word (karaoke, pop, bounce: coloured; box: boxed), or in place of them the words up
    // to the spoken one with the key words (pill, one joined highlight), the lit words (neon:
    // coloured; gradient: the preset's gradient), the key words alone (clean, slam).
    struct Spans {
        std::optional<ActiveWord> activeWord;
        std::vector<ActiveWord> words;
        bool joinedHighlight = false;
    };
    static Spans makeSpans(const CaptionContent& content, const Shown& shown,
                           const std::vector<TextRange>& ranges);

    // The image clamped, blurred by sigma k x F and its alpha multiplied by a.
    static Image makeGlowLayer(const Image& image, double k, double a, double fontPixels);

    // The still bitmaps by key; 48 entries, no cost limit.
    static CostCache<std::string, QImage>& cache();
};

}  // namespace pelmora
