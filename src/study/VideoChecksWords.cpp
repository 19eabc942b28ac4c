/*
 * Lists the texts, captions and blocks of the visible tracks, each with a moment at which to look
 * at it, and holds helpers for words, labels, line height and clip times, some of which
 * checkTiming uses too. collectWords drops clips with unusable times, picks the moment by the kind
 * of content and sorts by clip start. Labels and the word counts of texts both rest on splitWords.
 */
#include <algorithm>
#include <cmath>

#include <QString>

#include "model/BlockContent.h"
#include "model/CaptionLooks.h"
#include "render/TextLayout.h"
#include "study/VideoChecks.h"

namespace pelmora::VideoChecks {

namespace words_detail {

constexpr qsizetype labelLimit = 30;
constexpr qsizetype labelKept = 28;

// A no-break space (U+00A0) is not in the list, so words joined by one count as one.
bool isWordBreak(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == 0x0B || c == 0x0C || c == U'\r' ||
           c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Seconds from the clip's start: the middle, moved after the entry, then before the exit, which
// wins. A 4 s clip with a 3 s exit gives 0.95 instead of 2. If the exit leaves no room, the result
// is 0.
double textOffset(const Clip& clip) {
    const double entry = clip.getMotionInDuration();
    const double exit = clip.getMotionOutDuration();
    const double x = std::max(clip.duration * 0.5, entry + 0.05);
    const double hi = clip.duration - exit - 0.05;
    return hi >= 0 ? std::min(x, hi) : 0;
}

double captionOffset(const Clip& clip, const CaptionContent& caption) {
    // Needs at least one word, which collectWords checks before calling. Of four words this takes
    // the third.
    const CaptionWord& middle = caption.words[caption.words.size() / 2];
    const double x = middle.start + 0.05;
    if (x < 0) return 0;
    return std::min(x, std::max(clip.duration - 0.02, 0.0));
}

}  // namespace words_detail

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> pieces;
    std::u32string current;
    const auto flush = [&] {
        // Runs of breaks therefore give no empty pieces.
        if (current.empty()) return;
        pieces.push_back(QString::fromUcs4(current.data(), qsizetype(current.size())).toStdString());
        current.clear();
    };
    for (const char32_t c : QString::fromStdString(text).toUcs4()) {
        if (words_detail::isWordBreak(c)) {
            flush();
        } else {
            current.push_back(c);
        }
    }
    flush();
    return pieces;
}

std::string makeLabel(const std::string& text) {
    std::string joined;
    for (const std::string& word : splitWords(text)) {
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    const QList<uint> points = QString::fromStdString(joined).toUcs4();
    // Counted in code points: 30 stay whole, 31 become 28 and an ellipsis, less any space left at
    // the cut.
    if (points.size() > words_detail::labelLimit) {
        const QString kept =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(points.data()), words_detail::labelKept)
                .trimmed();
        joined = kept.toStdString() + "\u2026";
    }
    return "\u201C" + joined + "\u201D";
}

double lineHeight(const TextStyle& style) {
    // The difference cancels whatever height is added once per text.
    const double one = measureHeight(TextContent{"X", style}, 10000).height;
    const double two = measureHeight(TextContent{"X\nX", style}, 10000).height;
    const double height = two - one;
    // Finiteness is tested first because std::max would let a NaN through.
    return std::isfinite(height) ? std::max(height, 1.0) : 1.0;
}

double readTime(double t) {
    return std::abs(t) < 1e-9 ? 0.0 : t;
}

// Zero length is accepted here. Callers that need a span also test duration > 0.
bool hasSaneTimes(const Clip& clip) {
    return std::isfinite(clip.start) && std::isfinite(clip.duration) && readTime(clip.start) >= 0 &&
           readTime(clip.duration) >= 0;
}

std::vector<Words> collectWords(const Project& project) {
    std::vector<Words> list;
    for (const Track& track : project.timeline.tracks) {
        if (track.isHidden || track.kind == TrackKind::audio || track.kind == TrackKind::camera)
            continue;
        for (const Clip& clip : track.clips) {
            if (!hasSaneTimes(clip) || !(clip.duration > 0)) continue;
            const LayerContent& content = clip.layer.content;
            if (const TextContent* text = content.get<LayerContent::Text>()) {
                list.push_back({clip, clip.start + words_detail::textOffset(clip), text->style,
                                std::int64_t(splitWords(text->text).size()),
                                makeLabel(text->text)});
            } else if (const CaptionContent* caption = content.get<LayerContent::Caption>()) {
                if (caption->words.empty()) continue;
                list.push_back({clip, clip.start + words_detail::captionOffset(clip, *caption),
                                caption->style, std::int64_t(caption->words.size()),
                                makeLabel(joinWords(*caption))});
            } else if (const BlockContent* block = content.get<LayerContent::Block>()) {
                list.push_back({clip, clip.start + clip.duration * 0.5, std::nullopt, 0,
                                makeLabel(block->getSummary())});
            }
        }
    }
    // Stable, so clips starting together keep their track order.
    std::stable_sort(list.begin(), list.end(),
                     [](const Words& a, const Words& b) { return a.clip.start < b.clip.start; });
    return list;
}

}  // namespace pelmora::VideoChecks
