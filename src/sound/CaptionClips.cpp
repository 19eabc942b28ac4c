/*
 * Makes caption clips by copying one template clip and giving each copy its own words and times.
 * Untimed text is split at white space and spread over a time by word length. The record and group
 * functions work out each clip's start and duration, bring its words into clip time, and hand them
 * to one shared copying step. A template whose content is not a caption gives no clips, because
 * that step relies on it being one.
 */
#include "sound/CaptionClips.h"

#include <algorithm>
#include <cmath>

#include "model/CaptionLooks.h"
#include "model/UnicodeText.h"
#include "sound/Graphemes.h"

namespace pelmora {

namespace {

// The template under new clip and layer ids, with the words and the name they give.
Clip copyTemplate(const Clip& templateClip, double start, double duration,
                  std::vector<CaptionWord> words) {
    // Both callers check that the template's content is a caption before they come here, because
    // the pointer taken below is used without a test.
    Clip clip = templateClip;
    clip.id = Uuid::random();
    clip.layer.id = Uuid::random();
    clip.start = start;
    clip.duration = duration;
    clip.keyframes = std::nullopt;
    CaptionContent* caption = clip.layer.content.getMutable<LayerContent::Caption>();
    caption->words = std::move(words);
    // The name is read from the caption and not from `words`, which has just been moved from, so
    // this line has to follow the one above.
    clip.layer.name = joinWords(*caption);
    return clip;
}

// The pieces as words from `begin` over `span` seconds, each taking a share proportional to its
// length in characters plus one; keys unset.
std::vector<CaptionWord> spreadPieces(const std::vector<std::string>& pieces, double begin,
                                      double span) {
    // Each share is at least 1, so the total is never zero when there are pieces. With "a" and
    // "hello" over 4 seconds the shares are 2 and 6 of 8, and the words last 1 and 3 seconds, the
    // second starting exactly where the first ends.
    double total = 0;
    std::vector<double> shares;
    for (const std::string& piece : pieces) {
        shares.push_back(static_cast<double>(countCharacters(piece)) + 1);
        total += shares.back();
    }
    std::vector<CaptionWord> words;
    double t = begin;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        CaptionWord word;
        word.text = pieces[i];
        word.start = t;
        t += span * shares[i] / total;
        word.end = t;
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t begin = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = decodeUtf8At(text, at);
        if (isWhitespaceOrNewline(c)) {
            // A second blank in a row finds `at` equal to `begin` and adds nothing, so runs of
            // blanks give no empty words.
            if (at > begin) words.emplace_back(text.substr(begin, at - begin));
            begin = at + length;
        }
        at += length;
    }
    // The last word may have no white space after it to close it in the loop.
    if (text.size() > begin) words.emplace_back(text.substr(begin));
    return words;
}

std::vector<CaptionWord> spreadWords(std::string_view text, double duration) {
    // The negated test also turns away a NaN duration, which `duration <= 0` would let through.
    if (!(duration > 0)) return {};
    return spreadPieces(splitWords(text), 0, duration);
}

std::vector<CaptionWord> retimeWords(const std::vector<CaptionWord>& old, std::string_view text,
                                     double fallbackEnd) {
    const std::vector<std::string> pieces = splitWords(text);
    std::vector<CaptionWord> words;
    if (pieces.empty()) return words;
    // Only the counts are compared: with an equal number each old word keeps its timing even if
    // its text is entirely different.
    if (pieces.size() == old.size()) {
        words = old;
        for (std::size_t i = 0; i < pieces.size(); ++i) words[i].text = pieces[i];
        return words;
    }
    const double begin = old.empty() ? 0 : old.front().start;
    const double end = old.empty() ? fallbackEnd : old.back().end;
    // Old words from 1.0 to 1.1 seconds leave only 0.1, so the new ones are spread over 0.2. An
    // end before the beginning is raised the same way, which keeps the span positive.
    return spreadPieces(pieces, begin, std::max(end, begin + minCaptionRecordSeconds) - begin);
}

Clip makeCaptionTemplate(CaptionPreset look, TextStyle style, double W, double H,
                         std::int64_t wordsPerLine, std::string layerName) {
    CaptionContent content;
    content.style = style;
    content.preset = look;
    content.activeColor = makeCaptionActiveColor(look);
    content.wordsPerLine = look == CaptionPreset::slam ? 1 : wordsPerLine;
    Layer layer;
    layer.name = std::move(layerName);
    layer.content = LayerContent::caption(std::move(content));
    layer.frame = makeCaptionFrame(look, W, H, style.size);
    Clip clip;
    clip.layer = std::move(layer);
    // These times last only until copyTemplate sets the real ones.
    clip.start = 0;
    clip.duration = 1;
    return clip;
}

std::vector<Clip> makeRecordClips(const std::vector<CaptionRecord>& records,
                                  const Clip& templateClip) {
    std::vector<Clip> clips;
    if (!templateClip.layer.content.is<LayerContent::Caption>()) return clips;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CaptionRecord& record = records[i];
        double end = record.end;
        // Only the next record is looked at, hence the need for sorted records. One from 1.0 to
        // 3.0 followed by one at 2.5 lasts 1.5 seconds; followed by one at 1.1 it still lasts 0.2
        // and overlaps it by 0.1.
        if (i + 1 < records.size() && records[i + 1].start < end) end = records[i + 1].start;
        const double duration = std::max(end - record.start, minCaptionRecordSeconds);
        std::vector<CaptionWord> words;
        if (record.words.empty()) {
            words = spreadWords(record.text, duration);
        } else {
            for (CaptionWord word : record.words) {
                // Clamping returns NaN unchanged, so such words are dropped first. A record that
                // loses all its timed words here gets no clip; its text is not spread instead.
                if (!std::isfinite(word.start) || !std::isfinite(word.end)) continue;
                word.start = std::clamp(word.start, 0.0, duration);
                word.end = std::clamp(word.end, 0.0, duration);
                word.key = std::nullopt;
                words.push_back(std::move(word));
            }
        }
        if (words.empty()) continue;
        clips.push_back(copyTemplate(templateClip, record.start, duration, std::move(words)));
    }
    return clips;
}

std::vector<Clip> makeCaptionClips(const std::vector<CaptionGroup>& groups,
                                   const Clip& templateClip) {
    std::vector<Clip> clips;
    if (!templateClip.layer.content.is<LayerContent::Caption>()) return clips;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const CaptionGroup& group = groups[g];
        if (group.empty()) continue;
        const double start = group.front().start;
        const double tail =
            std::max(start + captionTailSeconds, group.back().end + captionTailSeconds);
        // A group from 2.0 to 3.0 seconds ends at 3.3, or at 3.1 if the next starts then. If the
        // next starts at 2.1 the end is 2.3, so the duration stays positive. An empty next group
        // cuts nothing short.
        double end = tail;
        if (g + 1 < groups.size() && !groups[g + 1].empty() && groups[g + 1].front().start < tail)
            end = std::max(start + captionTailSeconds, groups[g + 1].front().start);
        std::vector<CaptionWord> words = group;
        for (CaptionWord& word : words) {
            // Word times are shifted but not clamped, unlike those of records.
            word.start -= start;
            word.end -= start;
        }
        clips.push_back(copyTemplate(templateClip, start, end - start, std::move(words)));
    }
    return clips;
}

}  // namespace pelmora
