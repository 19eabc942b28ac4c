/*
 * Checks where words sit on the frame, whether their box and size suit them, and whether they stay
 * long enough to be read. A first loop measures each piece's ink on a reduced plan, stores its box
 * by clip id and tests the piece alone; a second compares the stored boxes of pieces that share
 * screen time. The second loop relies on `collectWords` returning pieces sorted by start. Findings
 * about captions go through a filter that keeps one per kind, so a fault shared by a whole caption
 * track is told once.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "render/CaptionRenderer.h"
#include "render/TextLayout.h"
#include "study/VideoChecks.h"

namespace pelmora::VideoChecks {

namespace placement_detail {

constexpr double planSide = 400;
constexpr double outsideLimit = 0.03;
constexpr double minSharedSpan = 0.4;
constexpr double overlapShare = 0.2;

long long roundAway(double value) {
    return std::isfinite(value) ? static_cast<long long>(std::round(std::clamp(value, -1e15, 1e15)))
                                : 0;
}

bool isCaption(const Clip& clip) { return clip.layer.content.is<LayerContent::Caption>(); }

std::string largestOvershoot(const Rect& box) {
    const double overshoots[] = {-box.origin.x, box.origin.x + box.size.width - 1, -box.origin.y,
                                 box.origin.y + box.size.height - 1};
    const char* names[] = {"left", "right", "top", "bottom"};
    std::size_t largest = 0;
    for (std::size_t i = 1; i < 4; ++i)
        if (overshoots[i] > overshoots[largest]) largest = i;
    return names[largest];
}

// Fractions from the top left. A box ending at 0.9 across and 0.7 down touches neither the top nor
// the bottom band but is caught by the right-hand rule.
bool isUnderButtons(const Rect& box) {
    const double bottom = box.origin.y + box.size.height;
    return box.origin.y < 0.08 || bottom > 0.82 ||
           (box.origin.x + box.size.width > 0.88 && bottom > 0.52);
}

// The lines the box must hold: the text whole, or each displayed page of a caption.
std::vector<std::string> linesToFit(const Clip& clip) {
    const LayerContent& content = clip.layer.content;
    if (const TextContent* text = content.get<LayerContent::Text>()) return {text->text};
    std::vector<std::string> lines;
    if (const CaptionContent* caption = content.get<LayerContent::Caption>()) {
        // With no lines to measure, a caption of this preset is never reported as cut.
        if (caption->preset == CaptionPreset::slam) return lines;
        for (const std::vector<CaptionWord>& page : CaptionRenderer::makePages(*caption))
            lines.push_back(CaptionRenderer::makePageText(*caption, page).text);
    }
    return lines;
}

bool isCutByBox(const Clip& clip, const TextStyle& style) {
    const double lh = lineHeight(style);
    const Rect box = clip.layer.frame;
    for (const std::string& line : linesToFit(clip)) {
        // The wrapped height with the margins, as the layer's own measure gives it.
        const double needed = measureHeight(TextContent{line, style}, box.size.width).height;
        // The slack of 0.6 of a line passes small differences in measure but catches a whole
        // missing line: with a line height of 40 and a box 100 high, text needing 124 passes and
        // 140 does not.
        if (needed - box.size.height > 0.6 * lh) return true;
    }
    return false;
}

// Seconds: one word takes 0.25, two take 0.9 and ten take 2.9.
double readingTime(std::int64_t words) {
    return words == 1 ? 0.25 : 0.4 + 0.25 * double(words);
}

double intersectionArea(const Rect& a, const Rect& b) {
    const double w = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width) -
                     std::max(a.origin.x, b.origin.x);
    const double h = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height) -
                     std::max(a.origin.y, b.origin.y);
    // Both spans must be positive: two boxes apart on both axes would otherwise multiply two
    // negatives into an area.
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace placement_detail

std::vector<VideoCheck> checkPlacement(const Project& project) {
    using namespace placement_detail;
    const double w = project.format.size.width, h = project.format.size.height;
    const double shortSide = std::min(w, h), longSide = std::max(w, h);
    std::vector<VideoCheck> findings;
    // The longer side divides the plan's scale below, so a frame with an empty or non-finite side
    // ends the check here.
    if (!(shortSide > 0) || !std::isfinite(longSide)) return findings;
    // 1080 x 1920 is vertical and 1920 x 1080 is wide; a square is neither.
    const bool vertical = w * 1.3 < h;
    const bool wide = h * 1.2 < w;
    // The scale never exceeds 1: a long side of 1920 is drawn at about 0.21, one under 400 at full
    // size. Ink boxes are fractions of the frame, so they need no scaling back.
    const std::shared_ptr<const RenderPlan> plan =
        RenderPlan::make(project, std::min(planSide / longSide, 1.0));
    const std::vector<Words> words = collectWords(project);

    std::map<Uuid, Rect> boxes;
    std::set<VideoCheck::Kind> captionKinds;
    const auto add = [&](VideoCheck check, bool aboutCaption) {
        // The insert fails when the kind is already there, which drops every caption finding of a
        // kind after the first.
        if (aboutCaption && !captionKinds.insert(check.kind).second) return;
        findings.push_back(std::move(check));
    };

    for (const Words& piece : words) {
        const Clip& clip = piece.clip;
        const bool caption = isCaption(clip);
        const auto finding = [&](VideoCheck::Kind kind, VideoCheck::Weight weight,
                                 std::string title, std::string detail) {
            return VideoCheck{kind, weight, piece.time, {clip.id}, std::move(title),
                              std::move(detail)};
        };
        if (const std::optional<InkBounds> ink = measureInkBounds(clip, *plan, piece.time)) {
            // Only pieces with measurable ink get a box; the overlap loop skips the others.
            boxes[clip.id] = ink->box;
            // The edge test comes first, so a piece that leaves the frame isn't also reported as
            // under the buttons.
            if (ink->outside > outsideLimit) {
                add(finding(VideoCheck::Kind::offFrame, VideoCheck::Weight::fix,
                            piece.label + " leaves the frame",
                            "Part of it is past the " + largestOvershoot(ink->box) +
                                " edge and won't be seen."),
                    caption);
            } else if (vertical && piece.style && isUnderButtons(ink->box)) {
                add(finding(VideoCheck::Kind::underButtons, VideoCheck::Weight::look,
                            piece.label + " may sit under the app's buttons",
                            "On a vertical video the apps lay their own text and buttons over the "
                            "top 8 %, the bottom 18 % and the right edge of the lower half."),
                    caption);
            }
        }
        // Blocks have no style and stop here, but their box is already stored for the overlap
        // loop.
        if (!piece.style) continue;
        const TextStyle& style = *piece.style;
        if (isCutByBox(clip, style)) {
            add(finding(VideoCheck::Kind::cut, VideoCheck::Weight::fix,
                        piece.label + " is cut by its own box",
                        "It needs more lines than the box holds: make the box taller or wider, "
                        "or the letters smaller."),
                caption);
        }
        const double factor = wide ? 0.018 : 0.022;
        // On a video 1080 px across its short side the limit is 23.76 px, or 19.44 px when the
        // picture is wide.
        if (style.size < shortSide * factor) {
            add(finding(VideoCheck::Kind::small, VideoCheck::Weight::look,
                        piece.label + " is small for a phone",
                        fmt::format("Its letters are {} px on a video {} px across; under about {} "
                                    "px, words are hard to read in a feed.",
                                    roundAway(style.size),
                                    static_cast<long long>(std::trunc(std::min(shortSide, 1e15))),
                                    roundAway(shortSide * factor))),
                caption);
        }
        if (clip.layer.content.is<LayerContent::Text>() && piece.count >= 1) {
            const double reading = readingTime(piece.count);
            // A fifth of the reading time is forgiven: ten words are brief only under 2.32 s.
            if (clip.duration < 0.8 * reading) {
                VideoCheck check = finding(
                    VideoCheck::Kind::brief, VideoCheck::Weight::look,
                    piece.label + " is gone before it can be read",
                    "It is on screen for " + formatSeconds(clip.duration) + "; " +
                        std::to_string(piece.count) + " words take about " +
                        formatSeconds(reading) + " to read.");
                // The other findings of this loop point at the inspected moment; this one points
                // at the start of the clip.
                check.time = clip.start;
                add(std::move(check), caption);
            }
        }
    }

    for (std::size_t i = 0; i < words.size(); ++i) {
        const Clip& a = words[i].clip;
        const double aEnd = a.start + a.duration;
        for (std::size_t j = i + 1; j < words.size(); ++j) {
            const Clip& b = words[j].clip;
            // Starts only grow along the list, so no later piece can meet `a` either. Without the
            // sort this break would lose pairs.
            if (b.start >= aEnd) break;
            const double from = std::max(a.start, b.start);
            const double to = std::min(aEnd, b.start + b.duration);
            // Clips at 0 to 3 s and 2.7 to 5 s share 0.3 s, which passes as a quick handover.
            if (to - from < minSharedSpan) continue;
            const auto boxA = boxes.find(a.id), boxB = boxes.find(b.id);
            if (boxA == boxes.end() || boxB == boxes.end()) continue;
            const Rect& ra = boxA->second;
            const Rect& rb = boxB->second;
            const double smaller =
                std::min(ra.size.width * ra.size.height, rb.size.width * rb.size.height);
            // Measured against the smaller box, so a short word lying on a large title still
            // counts: with areas 0.04 and 0.3, a shared area above 0.008 is enough.
            if (!(intersectionArea(ra, rb) > overlapShare * smaller)) continue;
            add(VideoCheck{VideoCheck::Kind::overlap, VideoCheck::Weight::fix, from,
                           {a.id, b.id},
                           words[i].label + " and " + words[j].label + " are on top of each other",
                           "From " + formatClock(from) + " to " + formatClock(to) +
                               ", one hides part of the other."},
                isCaption(a) || isCaption(b));
        }
    }
    return findings;
}

}  // namespace pelmora::VideoChecks
