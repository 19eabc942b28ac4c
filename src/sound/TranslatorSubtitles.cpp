// Subtitles cut from translated words: caption groups, merges of short groups, reading time and
// the balancing of touching neighbours.

#include <algorithm>
#include <limits>

#include "model/UnicodeText.h"
#include "sound/CaptionGrouping.h"
#include "sound/Graphemes.h"
#include "sound/TranscriptText.h"
#include "sound/Translator.h"

namespace pelmora::Translator {

namespace {

// Turns translated words into subtitles in one pass of steps whose order matters. The words are
// grouped within word and character limits, short groups are merged first with their successor and
// then with their predecessor under the same limits, and each group gets an end time from its
// reading time and the next group's start. Last, the boundary between touching subtitles is moved,
// which needs the final texts and times of both. Word times inside a subtitle are relative to its
// start, so moving a start means shifting them too.
constexpr double shortGroupSeconds = 1.0;
constexpr double mergeGap = 0.35;
constexpr double holdAfterLastWord = 0.25;
constexpr double shortestSubtitle = 0.3;
constexpr double touching = 0.05;
constexpr double largestShift = 0.4;

struct Limits {
    std::int64_t words = 0;
    std::int64_t characters = 0;
};

// Without a word limit the language type picks both numbers, words first and characters second.
// With one, spaced languages get 7 characters per word but no fewer than 14: 3 words allow 21
// characters, while 1 or 2 words allow 14. Unspaced ones keep 18 characters whatever the word
// limit.
Limits chooseLimits(bool unspaced, std::optional<int> maxWords) {
    if (!maxWords) return unspaced ? Limits{14, 18} : Limits{10, 42};
    const std::int64_t n = *maxWords;
    if (unspaced) return {n, 18};
    const std::int64_t characters = 7 * n;
    return {n, characters < 15 ? 14 : characters};
}

// The group must not be empty; both merge passes test that before they call this.
double duration(const CaptionGroup& group) {
    return group.back().end - group.front().start;
}

bool fitsTogether(const CaptionGroup& a, const CaptionGroup& b, const Limits& limits, bool unspaced) {
    const auto words = static_cast<std::int64_t>(a.size() + b.size());
    // The extra 1 is the space that will stand between the two groups: 20 and 21 characters make
    // 42, which just fits the default limit.
    const std::int64_t characters =
        joinedLength(a, unspaced) + joinedLength(b, unspaced) + (unspaced ? 0 : 1);
    return words <= limits.words && characters <= limits.characters;
}

// The group's last word ends a sentence: its last character that is neither white space nor a
// closing mark is a sentence mark.
bool endsSentence(const CaptionGroup& group) {
    const std::optional<std::string_view> last = lastMarkCharacter(group.back().text);
    return last && isSentenceEnd(*last);
}

// Counts 17 characters a second for spaced languages and 7 for unspaced ones, with at least one
// second: 34 spaced characters need 2 s, 10 need 1 s.
double readingTime(const std::string& text, bool unspaced) {
    const double speed = unspaced ? 7.0 : 17.0;
    return std::max(1.0, static_cast<double>(countCharacters(text)) / speed);
}

// Forward: a short group takes in the group after it, and is looked at again with its new
// successor. Built as a new list, so that a merge moves nothing.
void mergeForward(std::vector<CaptionGroup>& groups, const Limits& limits, bool unspaced) {
    if (groups.size() < 2) return;
    std::vector<CaptionGroup> out;
    out.reserve(groups.size());
    for (CaptionGroup& next : groups) {
        if (!out.empty()) {
            CaptionGroup& group = out.back();
            // The length is measured on the merged group each time. A group from 0.0 to 0.4 that
            // takes in one from 0.5 to 0.8 is still under a second, so it may take in a third from
            // 0.9 as well if the limits allow.
            if (!group.empty() && duration(group) < shortGroupSeconds && !next.empty() &&
                next.front().start - group.back().end < mergeGap &&
                fitsTogether(group, next, limits, unspaced)) {
                group.insert(group.end(), next.begin(), next.end());
                continue;
            }
        }
        out.push_back(std::move(next));
    }
    groups = std::move(out);
}

// Backward: a short group joins the one before it unless that one ends a sentence.
void mergeBackward(std::vector<CaptionGroup>& groups, const Limits& limits, bool unspaced) {
    if (groups.size() < 2) return;
    std::vector<CaptionGroup> out;
    out.reserve(groups.size());
    for (CaptionGroup& current : groups) {
        if (!out.empty()) {
            CaptionGroup& previous = out.back();
            // A group still short after the forward pass had no successor that was both near and
            // small enough, so its predecessor is tried. The sentence test keeps the start of a
            // new sentence from being tacked onto the end of the last one.
            if (!current.empty() && duration(current) < shortGroupSeconds && !previous.empty() &&
                !endsSentence(previous) && current.front().start - previous.back().end < mergeGap &&
                fitsTogether(previous, current, limits, unspaced)) {
                previous.insert(previous.end(), current.begin(), current.end());
                continue;
            }
        }
        out.push_back(std::move(current));
    }
    groups = std::move(out);
}

// Goes left to right and changes the subtitles in place, so a start moved in one step already
// counts in the next step's length for that subtitle.
void balance(std::vector<Subtitle>& subtitles, bool unspaced) {
    for (std::size_t i = 0; i + 1 < subtitles.size(); ++i) {
        Subtitle& current = subtitles[i];
        Subtitle& next = subtitles[i + 1];
        // Overlapping neighbours give a negative gap and pass as touching too.
        if (!(next.start - current.end < touching)) continue;
        // Positive when the subtitle is shown for less than its reading time, negative when it has
        // time to spare.
        const double currentNeed = readingTime(current.text, unspaced) - (current.end - current.start);
        const double nextNeed = readingTime(next.text, unspaced) - (next.end - next.start);
        double shift = 0;
        // Time moves only from a neighbour with some to spare, and no more than it can give. If
        // the current one lacks 0.5 s and the next has 0.2 s left over, the boundary moves 0.2 s
        // later; when both lack time or both have enough, nothing changes.
        if (currentNeed > 0 && nextNeed < 0)
            shift = std::min({currentNeed, -nextNeed, largestShift});
        else if (nextNeed > 0 && currentNeed < 0)
            shift = -std::min({nextNeed, -currentNeed, largestShift});
        else
            continue;
        // Both sides get the same value, which also closes a small gap between them.
        const double boundary = next.start + shift;
        current.end = boundary;
        next.start = boundary;
        for (CaptionWord& word : next.words) {
            // The words keep their absolute times while the start they are measured from moves, so
            // the shift is taken off again. A word that would begin before the new start is held
            // at 0.
            word.start = std::max(0.0, word.start - shift);
            word.end = std::max(0.0, word.end - shift);
        }
    }
}

}  // namespace

std::int64_t joinedLength(const std::vector<CaptionWord>& group, bool unspaced) {
    std::int64_t length = 0;
    for (const CaptionWord& word : group) length += static_cast<std::int64_t>(countCharacters(word.text));
    // Words of 4, 2 and 5 characters count 13 with their two spaces, or 11 unspaced. An empty
    // group counts 0.
    if (!unspaced && !group.empty()) length += static_cast<std::int64_t>(group.size()) - 1;
    return length;
}

std::vector<Subtitle> makeSubtitles(const std::vector<Word>& words, std::string_view language,
                                    std::optional<int> maxWords) {
    const bool unspaced = TranscriptText::isUnspaced(language);
    const Limits limits = chooseLimits(unspaced, maxWords);
    std::vector<CaptionWord> captionWords;
    captionWords.reserve(words.size());
    for (const Word& word : words) captionWords.push_back({word.text, word.start, word.end, std::nullopt});
    std::vector<CaptionGroup> groups =
        groupCaptionWords(captionWords, limits.words, limits.characters, !unspaced, true);
    mergeForward(groups, limits, unspaced);
    mergeBackward(groups, limits, unspaced);

    std::vector<Subtitle> subtitles;
    subtitles.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const CaptionGroup& group = groups[i];
        if (group.empty()) continue;
        const double start = group.front().start;
        const double lastEnd = group.back().end;
        std::string joined;
        for (std::size_t w = 0; w < group.size(); ++w) {
            if (w > 0 && !unspaced) joined += ' ';
            joined += group[w].text;
        }
        const std::string text(trimWhitespaceAndNewlines(joined));
        if (text.empty()) continue;
        // The last group has no follower to stop it, so infinity leaves its end to the reading
        // time and the hold.
        const double nextStart = i + 1 < groups.size() && !groups[i + 1].empty()
                                     ? groups[i + 1].front().start
                                     : std::numeric_limits<double>::infinity();
        const double reading = readingTime(text, unspaced);
        // A 10-character group from 2.0 to 2.6 would stay until 3.0, but a next group at 2.8 ends
        // it there. The shortest length is applied last and wins over the next start.
        const double end = std::max(start + shortestSubtitle,
                                    std::min(std::max(lastEnd + holdAfterLastWord, start + reading),
                                             nextStart));
        Subtitle subtitle{start, end, text, {}};
        if (!unspaced) {
            subtitle.words.reserve(group.size());
            for (const CaptionWord& word : group)
                subtitle.words.push_back({word.text, word.start - start, word.end - start, std::nullopt});
        }
        subtitles.push_back(std::move(subtitle));
    }
    balance(subtitles, unspaced);
    return subtitles;
}

}  // namespace pelmora::Translator
