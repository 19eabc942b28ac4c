// The text on screen: read four times a second, followed from sighting to sighting, each
// title's arrival told from its first two sightings, and the readings of one title joined.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <utility>

#include <QString>

#include "platform/core/BoundedMap.h"
#include "platform/core/CachePurges.h"
#include "study/VideoStudier.h"

namespace pelmora::VideoStudier {
namespace {

// A reading must beat this to be kept at all; a title seen only once must also reach the stricter
// limit below.
constexpr double kLeastReadingConfidence = 0.35;
constexpr double kLeastLoneConfidence = 0.6;
// Box growths are fractions of the frame added on each side; the merge gap is in seconds.
constexpr double kTrackGrowth = 0.05;
constexpr double kMergeGrowth = 0.03;
constexpr double kMergeGap = 0.6;
constexpr double kEarlierBy = 0.01;
constexpr double kSizeChange = 1.12;
constexpr double kLeastSlide = 0.04;
constexpr double kWindowSimilarity = 0.65;
constexpr double kWholeSimilarity = 0.6;
constexpr double kTypedSimilarity = 0.7;

// Built on first use and then shared by every reading; the language guarantees that concurrent
// first calls build it once.
const std::vector<std::string>& readingLanguages() {
    static const std::vector<std::string> languages{"en-US", "fr-FR", "ja-JP"};
    return languages;
}

// Lengths and distances are taken over code points, not bytes, so an accented or Japanese letter
// weighs as much as a plain one.
std::u32string codePoints(const std::string& text) {
    return QString::fromStdString(text).toStdU32String();
}

std::size_t characterCount(const std::string& text) {
    return codePoints(text).size();
}

// Moves the corner out by the amount and widens by twice as much, so the box keeps its centre.
std::array<double, 4> grownBox(const std::array<double, 4>& box, double by) {
    return {box[0] - by, box[1] - by, box[2] + 2 * by, box[3] + 2 * by};
}

// Boxes that only touch at an edge count as meeting.
bool boxesMeet(const std::array<double, 4>& a, const std::array<double, 4>& b) {
    return a[0] <= b[0] + b[2] && b[0] <= a[0] + a[2] && a[1] <= b[1] + b[3] &&
           b[1] <= a[1] + a[3];
}

// One minus the edit distance over the longer length: "title" against "titie" needs one change in
// five, so 0.8. An empty text is like nothing, not even another empty one.
double similarityOf(const std::u32string& a, const std::u32string& b) {
    if (a.empty() || b.empty()) return 0;
    // Levenshtein distance over one row.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // The row is overwritten in place, so the value up and to the left, which a substitution
        // needs, has to be carried along before it is lost.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return 1.0 - double(row[b.size()]) / double(std::max(a.size(), b.size()));
}

// Not symmetric: b is looked for inside a, so the longer text belongs first. An empty b is found
// in any text and returns true, which callers must rule out themselves.
bool similarCodePoints(const std::u32string& a, const std::u32string& b) {
    if (a.find(b) != std::u32string::npos) return true;
    // Slides a window of b's length over a, so a misread fragment is still recognised: "sumner"
    // against "big summer sale" meets "summer" at about 0.83. Once the windows are tried, their
    // verdict is final; texts of one or two characters, or a b longer than a, are compared whole.
    if (b.size() > 2 && a.size() >= b.size()) {
        for (std::size_t at = 0; at + b.size() <= a.size(); ++at)
            if (similarityOf(a.substr(at, b.size()), b) >= kWindowSimilarity) return true;
        return false;
    }
    return similarityOf(a, b) > kWholeSimilarity;
}

std::string trimmedOfSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Equal normalised texts match wherever they stand, which lets a moving title stay one track. When
// one text merely contains the other, as while a title is being typed, the boxes must also nearly
// meet.
bool matchesTrack(const Seen& last, const Seen& seen) {
    const std::string was = normalizedText(last.text);
    const std::string now = normalizedText(seen.text);
    if (was == now) return true;
    // An empty string is contained in every text, so without this a reading of pure punctuation
    // would join whatever track is near it.
    if (was.empty() || now.empty()) return false;
    const bool overlapping = was.starts_with(now) || now.starts_with(was) ||
                             was.find(now) != std::string::npos ||
                             now.find(was) != std::string::npos;
    return overlapping && boxesMeet(grownBox(seen.box, kTrackGrowth), last.box);
}

// The order of the tests matters: typing also widens the box and shifts its centre, so it is
// checked before size and movement. Growth must exceed one character, so "Hel" to "Hello" is
// "type" but "Hell" to "Hello" is not, which tolerates a single misread letter.
std::string arrivalOf(const Seen& first, const Seen& second) {
    if (characterCount(first.text) + 1 < characterCount(second.text)) return "type";
    const double firstHeight = first.box[3];
    const double secondHeight = second.box[3];
    // A height falling from 0.12 to 0.10 passes 1.12 times the later one and is a "slam"; the
    // reverse is a "pop".
    if (firstHeight > kSizeChange * secondHeight) return "slam";
    if (secondHeight > kSizeChange * firstHeight) return "pop";
    // Centres are compared, not corners, so a box that grows evenly in place isn't taken for a
    // slide.
    const double dx = (first.box[0] + first.box[2] / 2) - (second.box[0] + second.box[2] / 2);
    const double dy = (first.box[1] + first.box[3] / 2) - (second.box[1] + second.box[3] / 2);
    if (std::hypot(dx, dy) > kLeastSlide) return "slide";
    return "cut";
}

}  // namespace

// Lower case, letters and digits only, so "Big Sale!" becomes "bigsale" and readings that differ
// in spacing or punctuation compare equal. Text made of symbols alone becomes empty.
std::string normalizedText(const std::string& text) {
    std::u32string kept;
    for (const char32_t c : QString::fromStdString(text).toLower().toStdU32String())
        if (QChar::isLetterOrNumber(c)) kept.push_back(c);
    return QString::fromStdU32String(kept).toStdString();
}

// Works on the texts as given, so case and punctuation count as differences unless the caller
// normalises first.
double textSimilarity(const std::string& a, const std::string& b) {
    return similarityOf(codePoints(a), codePoints(b));
}

bool isSimilarText(const std::string& a, const std::string& b) {
    return similarCodePoints(codePoints(a), codePoints(b));
}

// Considers only the first candidate; if that one is too weak or too short, the later ones aren't
// tried.
std::optional<Seen> makeSeen(const TextRecognizer::Observation& observation, double time) {
    if (observation.candidates.empty()) return std::nullopt;
    const TextRecognizer::Candidate& best = observation.candidates.front();
    // Written as a negation so that a confidence that isn't a number is rejected too.
    if (!(best.confidence > kLeastReadingConfidence)) return std::nullopt;
    if (characterCount(trimmedOfSpaces(best.string)) < 2) return std::nullopt;
    const auto& box = observation.box;
    // The observation measures y from the bottom, the study from the top: a box at 0.1 with height
    // 0.2 has its top edge at 1 - 0.3 = 0.7.
    return Seen{best.string, time, {box[0], 1 - (box[1] + box[3]), box[2], box[3]},
                best.confidence};
}

// A frame that can't be had and a failed recognition both give an empty list, the same as a frame
// without text, so one bad moment doesn't stop the study.
std::vector<Seen> readTextAt(const std::filesystem::path& file, double time) {
    const FrameGenerator generator = makeFrameGenerator(file, textReadSide);
    const std::optional<QImage> frame = generator.frameAt(time);
    if (!frame) return {};
    const auto observations = TextRecognizer::recognizeText(*frame, readingLanguages());
    if (!observations) return {};
    std::vector<Seen> sightings;
    for (const auto& observation : *observations)
        if (std::optional<Seen> seen = makeSeen(observation, time)) sightings.push_back(*seen);
    return sightings;
}

// The longest reading supplies the text, the first sighting the start and box, and the tallest box
// the size. A track of one sighting must be confident and hold at least three letters or digits,
// since nothing else confirms it.
std::optional<VideoStudy::TextEvent> makeTextEvent(const std::vector<Seen>& track) {
    if (track.empty()) return std::nullopt;
    const Seen& first = track.front();
    if (track.size() == 1 && (first.confidence < kLeastLoneConfidence ||
                              characterCount(normalizedText(first.text)) <= 2))
        return std::nullopt;

    VideoStudy::TextEvent event;
    const Seen* longest = &first;
    double size = 0;
    for (const Seen& seen : track) {
        if (characterCount(seen.text) > characterCount(longest->text)) longest = &seen;
        size = std::max(size, seen.box[3]);
    }
    event.text = longest->text;
    event.start = roundStudyValue(first.t);
    // The text is taken to last until the next sample, so even a lone sighting has a length above
    // zero.
    event.end = roundStudyValue(track.back().t + textSampleStep);
    for (std::size_t i = 0; i < 4; ++i) event.box[i] = roundStudyValue(first.box[i]);
    event.size = roundStudyValue(size);
    event.entrance = track.size() == 1 ? "cut" : arrivalOf(track[0], track[1]);
    return event;
}

// Needs the sightings in time order, one list per sample, empty ones included. A track continues
// only from the sample just before, and anything unmatched is closed at once.
std::vector<VideoStudy::TextEvent> trackTexts(const std::vector<std::vector<Seen>>& sightings) {
    std::vector<std::vector<Seen>> open;
    std::vector<std::vector<Seen>> closed;
    for (const std::vector<Seen>& atTime : sightings) {
        std::vector<std::vector<Seen>> continued;
        for (const Seen& seen : atTime) {
            const auto match = std::find_if(open.begin(), open.end(), [&](const auto& track) {
                return matchesTrack(track.back(), seen);
            });
            if (match != open.end()) {
                // The track is moved out before the erase, which invalidates the iterator.
                // Removing it from the open list also keeps a second sighting at the same time
                // from joining it.
                std::vector<Seen> track = std::move(*match);
                open.erase(match);
                track.push_back(seen);
                continued.push_back(std::move(track));
            } else {
                continued.push_back({seen});
            }
        }
        // What is left found no sighting at this sample. One missed reading thus splits a title in
        // two, which the merge at the end mends.
        for (auto& track : open) closed.push_back(std::move(track));
        open = std::move(continued);
    }
    for (auto& track : open) closed.push_back(std::move(track));

    std::vector<VideoStudy::TextEvent> events;
    for (const auto& track : closed)
        if (std::optional<VideoStudy::TextEvent> event = makeTextEvent(track))
            events.push_back(std::move(*event));
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
    return mergeTextEvents(std::move(events));
}

// Takes the longest texts first, so shorter and partial readings are folded into the fullest one
// and its wording is kept. The stable sort preserves the incoming order among texts of equal
// length.
std::vector<VideoStudy::TextEvent> mergeTextEvents(std::vector<VideoStudy::TextEvent> events) {
    struct Normalised {
        VideoStudy::TextEvent event;
        std::u32string text;
    };
    std::vector<Normalised> ordered;
    ordered.reserve(events.size());
    for (auto& event : events) {
        // Has to be computed before the event is moved on the next line, since the move takes its
        // text away.
        std::u32string text = codePoints(normalizedText(event.text));
        ordered.push_back({std::move(event), std::move(text)});
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.text.size() > b.text.size(); });

    std::vector<Normalised> kept;
    for (Normalised& candidate : ordered) {
        // Also keeps empty texts out of the comparison below, where they would match any title
        // close in time and place.
        if (candidate.text.size() < 2) continue;
        const VideoStudy::TextEvent& event = candidate.event;
        const auto into = std::find_if(kept.begin(), kept.end(), [&](const Normalised& k) {
            // Gaps under 0.6 seconds are bridged on either side: a title ending at 2.0 takes in a
            // reading that starts at 2.5. The title's span has already been widened by earlier
            // merges, so several pieces can chain together.
            return event.end + kMergeGap > k.event.start &&
                   event.start < k.event.end + kMergeGap &&
                   boxesMeet(grownBox(k.event.box, kMergeGrowth), event.box) &&
                   similarCodePoints(k.text, candidate.text);
        });
        if (into == kept.end()) {
            kept.push_back(std::move(candidate));
            continue;
        }
        VideoStudy::TextEvent& title = into->event;
        // A clearly earlier reading moves the title's start and box back. If it resembles the
        // title's beginning, as "sum" does for "summersale", the title was being typed; otherwise
        // the entrance already found is kept.
        if (event.start < title.start - kEarlierBy) {
            const bool typed =
                into->text.starts_with(candidate.text) ||
                similarityOf(into->text.substr(0, candidate.text.size()), candidate.text) >=
                    kTypedSimilarity;
            if (typed) title.entrance = "type";
            title.start = event.start;
            title.box = event.box;
        }
        // A reading the title was missed between still belongs to it: the title lasts to the
        // later end and is as large as its largest reading.
        title.end = std::max(title.end, event.end);
        title.size = std::max(title.size, event.size);
    }

    std::vector<VideoStudy::TextEvent> merged;
    merged.reserve(kept.size());
    for (Normalised& k : kept) merged.push_back(std::move(k.event));
    // The kept titles are still ordered by length, so time order has to be restored.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
    return merged;
}

std::vector<VideoStudy::TextEvent> readOnScreenText(const std::filesystem::path& file,
                                                    double duration) {
    std::vector<double> times;
    // Each time is computed from its index, so rounding errors don't add up. Without the finite
    // test an infinite duration would never end the loop.
    for (std::size_t i = 0; std::isfinite(duration) && double(i) * textSampleStep < duration; ++i)
        times.push_back(double(i) * textSampleStep);
    static std::once_flag registered;
    // The purge handler is added once per process, so repeated studies don't pile up copies of it.
    std::call_once(registered, [] {
        CachePurges::shared().addExtra([](PurgeLevel) { TextRecognizer::releaseIdleEngines(0); });
    });
    const std::vector<std::vector<Seen>> sightings =
        boundedMap(std::move(times), textReadWidth,
                   [file](const double& time) { return readTextAt(file, time); });
    // One engine per reading thread was started; one stays warm for the next study.
    TextRecognizer::releaseIdleEngines(1);
    return trackTexts(sightings);
}

}  // namespace pelmora::VideoStudier
