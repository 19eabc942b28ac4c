/*
 * Judges whether words can be read, in two passes over the words collected from the project. The
 * first renders each plain piece and the picture behind it over the same rectangle and compares
 * their colours pixel by pixel. The second takes the pieces marked as behind the subject and
 * weighs how much of their ink the subject matte covers. Each sample builds its own still plan for
 * its own time, and a sample that can't be taken is no evidence rather than a finding. Captions
 * are thinned out evenly and give at most one finding per pass, while other pieces are reported
 * one by one.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "render/SubjectMatte.h"
#include "video/CompositionStills.h"
#include "study/VideoChecks.h"

namespace pelmora::VideoChecks {

namespace legibility_detail {

constexpr double contrastSide = 320;
constexpr double subjectSide = 512;
// These caps bound the rendering: 8 pieces at three times each and 12 captions at one time each
// make at most 36 subject samples.
constexpr std::size_t maxContrastCaptions = 16;
constexpr std::size_t maxBehindPieces = 8;
constexpr std::size_t maxBehindCaptions = 12;
// Shares of an element's ink, weighted by alpha. A sample above 0.65 counts as covered; a piece
// whose highest sample stays under 0.12 counts as never covered.
constexpr double coveredShare = 0.65;
constexpr double uncoveredShare = 0.12;

// The clamp keeps the cast inside the range of long long, where a larger value would be undefined
// behaviour; NaN and infinity read as 0.
long long roundWhole(double value) {
    return std::isfinite(value) ? static_cast<long long>(std::round(std::clamp(value, -1e15, 1e15)))
                                : 0;
}

bool isCaptionPiece(const Words& piece) {
    return piece.clip.layer.content.is<LayerContent::Caption>();
}

// n spread evenly over the list: the items at (n - 1) k / (count - 1), k = 0 ... count - 1.
template <class T>
std::vector<T> spreadOver(const std::vector<T>& list, std::size_t count) {
    // A list that fits is returned whole. Beyond that the count must be at least 2, because count
    // - 1 divides below. With 33 items and a count of 16 the indexes run 0, 2, 4 ... 32, so both
    // ends are kept and none repeats.
    if (list.size() <= count) return list;
    std::vector<T> chosen;
    const std::size_t n = list.size();
    for (std::size_t k = 0; k < count; ++k) chosen.push_back(list[(n - 1) * k / (count - 1)]);
    return chosen;
}

// The provider holds a reference to the pictures, so the still plan that owns them must outlive it
// and every copy of it.
SourceFrameProvider stillProvider(const StillPictures& pictures) {
    return [&pictures](std::int32_t trackID) -> std::optional<Image> {
        const auto found = pictures.find(trackID);
        if (found == pictures.end()) return std::nullopt;
        return found->second;
    };
}

// Undoes the sRGB transfer curve, since luminance adds up only in linear light: 0.5 becomes about
// 0.21.
double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(double r, double g, double b) {
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// Both values come from the inked pixels alone: the middle contrast ratio, and the share of pixels
// whose ratio is under 2.
struct Reading {
    double median = 0;
    double low = 0;
};

std::optional<Reading> readContrast(const Project& project, const Words& piece) {
    const CompositionBuilder::StillPlan still =
        CompositionBuilder::makeStillPlan(project, piece.time, contrastSide);
    if (!still.plan) return std::nullopt;
    const RenderPlan& plan = *still.plan;
    const SourceFrameProvider provider = stillProvider(still.sources);
    const std::optional<ClipSource> source = plan.clipSourceImage(piece.clip, piece.time, provider);
    if (!source) return std::nullopt;
    const PlacedLayer placed =
        plan.compositeLayer(source->image, source->padding, piece.clip, piece.time);
    // Written as a negation so that a NaN opacity is turned away too.
    if (!(placed.opacity > 0.3)) return std::nullopt;
    const Image background = plan.composeForChecks(piece.clip.id, still.sources, piece.time);
    const std::optional<Bitmap> back = renderBitmap(background, 0, plan.frameRect());
    const std::optional<Bitmap> element = renderBitmap(placed.image, 0, plan.frameRect());
    // Both bitmaps cover the same rectangle, so index i is the same place in each; the size test
    // guards that shared index.
    if (!back || !element || back->px.size() != element->px.size()) return std::nullopt;

    std::vector<double> ratios;
    const std::size_t pixels = element->px.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* e = &element->px[i * 4];
        const double a = e[3] / 255.0;
        // Soft letter edges are mixtures with little colour of their own. Leaving them out also
        // keeps the division by alpha far from zero.
        if (!(a > 0.6)) continue;
        // The bytes are premultiplied, so dividing by alpha restores the letter's colour: red 102
        // at alpha 204 is 0.4 / 0.8 = 0.5.
        const double text = luminance(e[0] / 255.0 / a, e[1] / 255.0 / a, e[2] / 255.0 / a);
        const std::uint8_t* b = &back->px[i * 4];
        const double behind = luminance(b[0] / 255.0, b[1] / 255.0, b[2] / 255.0);
        // The lighter value goes on top, so light on dark and dark on light read alike and the
        // ratio is never under 1. White text (1.0) over a luminance of 0.3 gives 1.05 / 0.35 = 3.
        ratios.push_back((std::max(text, behind) + 0.05) / (std::min(text, behind) + 0.05));
    }
    if (ratios.size() < 12) return std::nullopt;
    std::sort(ratios.begin(), ratios.end());
    // In the sorted list the position of the first ratio of 2 or more is also the number of ratios
    // below 2.
    const std::size_t below =
        std::size_t(std::lower_bound(ratios.begin(), ratios.end(), 2.0) - ratios.begin());
    return Reading{ratios[ratios.size() / 2], double(below) / double(ratios.size())};
}

// How much of the element the subject covers at one time: none when the sample says nothing
// (no picture, faint, no bitmap, the subject analysis could not run, or no weight).
std::optional<double> sampleCover(const Project& project, const Clip& clip, double time) {
    const CompositionBuilder::StillPlan still =
        CompositionBuilder::makeStillPlan(project, time, subjectSide);
    if (!still.plan) return std::nullopt;
    const RenderPlan& plan = *still.plan;
    const Image frame = plan.composeForChecks(std::nullopt, still.sources, time);
    const std::optional<ClipSource> source =
        plan.clipSourceImage(clip, time, stillProvider(still.sources));
    if (!source) return std::nullopt;
    const PlacedLayer placed = plan.compositeLayer(source->image, source->padding, clip, time);
    if (!(placed.opacity > 0.05)) return std::nullopt;
    const ImageRect rect = plan.frameRect();
    const std::optional<Bitmap> element = renderBitmap(placed.image, 3, rect);
    if (!element) return std::nullopt;
    std::optional<Image> matte;
    try {
        // The matte is made from the composed frame over the same rectangle as the element, so
        // their pixels can be paired by index.
        matte = SubjectMatte::requireMatte(frame, rect, plan.subjectKindBelow(time, clip.id));
    } catch (const SubjectMatte::Failed&) {
        return std::nullopt;
    }
    // No subject: nothing covers the words.
    std::optional<Bitmap> cover;
    // An absent matte leaves `cover` empty and the sample becomes a true 0; a matte that can't be
    // rendered gives no sample at all.
    if (matte) {
        cover = renderBitmap(*matte, 0, rect);
        if (!cover) return std::nullopt;
    }
    // An average weighted by alpha: a solid pixel fully covered and a pixel of alpha 51 left
    // uncovered give 1 / 1.2, about 0.83.
    double weight = 0, covered = 0;
    const std::size_t pixels = element->px.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t alpha = element->px[i * 4 + 3];
        if (alpha <= 40) continue;
        const double w = alpha / 255.0;
        weight += w;
        if (cover && i * 4 < cover->px.size()) covered += w * (cover->px[i * 4] / 255.0);
    }
    if (!(weight > 0)) return std::nullopt;
    return covered / weight;
}

}  // namespace legibility_detail

std::vector<VideoCheck> checkLegibility(const Project& project) {
    using namespace legibility_detail;
    std::vector<VideoCheck> findings;
    const std::vector<Words> words = collectWords(project);

    std::vector<Words> texts, captions;
    for (const Words& piece : words) {
        if (!piece.style) continue;
        const TextStyle& style = *piece.style;
        // A stroke thinner than 0.03 doesn't count as an outline, so such words are still tested.
        const bool outlined = style.strokeColor && !(style.strokeWidth < 0.03);
        if (outlined || style.highlight || piece.clip.layer.effects.hasAnyEffect()) continue;
        (isCaptionPiece(piece) ? captions : texts).push_back(piece);
    }
    std::vector<Words> tested = texts;
    for (Words& caption : spreadOver(captions, maxContrastCaptions)) tested.push_back(std::move(caption));
    bool captionReported = false;
    for (const Words& piece : tested) {
        const std::optional<Reading> reading = readContrast(project, piece);
        // Either sign is enough: a median of 4.5 still leads to a finding when 30 % of the pixels
        // are under 2.
        if (!reading || !(reading->median < 3 || reading->low >= 0.25)) continue;
        if (isCaptionPiece(piece)) {
            // The first caption found speaks for the rest.
            if (captionReported) continue;
            captionReported = true;
        }
        // The share adds one case to the median: with exactly half the ratios under 2, the upper
        // median is already 2 or more.
        const bool strong = reading->median < 2 || reading->low >= 0.5;
        std::string detail = "Its colour is close to what is behind it";
        if (reading->low >= 0.25)
            detail += fmt::format(" for {} % of its letters", roundWhole(reading->low * 100));
        detail += ". An outline, a shadow or a plate holds words off the picture.";
        findings.push_back({VideoCheck::Kind::contrast,
                            strong ? VideoCheck::Weight::fix : VideoCheck::Weight::look, piece.time,
                            {piece.clip.id},
                            piece.label + (strong ? " can't be read against the picture"
                                                  : " is hard to read here"),
                            std::move(detail)});
    }

    std::vector<Words> behindPieces, behindCaptions;
    for (const Words& piece : words) {
        if (!piece.clip.behindSubject.value_or(false)) continue;
        if (isCaptionPiece(piece)) {
            // Captions are all gathered before they are thinned, so the sample spans the whole
            // film; other pieces stop at the first eight.
            behindCaptions.push_back(piece);
        } else if (behindPieces.size() < maxBehindPieces) {
            behindPieces.push_back(piece);
        }
    }
    std::vector<Words> behindTested = behindPieces;
    for (Words& caption : spreadOver(behindCaptions, maxBehindCaptions))
        behindTested.push_back(std::move(caption));
    // These pointers lead into `behindTested`, which must not change from here until the caption
    // finding is built.
    std::vector<const Words*> hiddenCaptions;
    for (const Words& piece : behindTested) {
        const Clip& clip = piece.clip;
        std::vector<double> times;
        if (isCaptionPiece(piece)) {
            times = {piece.time};
        } else {
            // A clip from 10 s lasting 4 s is sampled at 11, 12 and 13 s, away from its first and
            // last moments.
            times = {clip.start + 0.25 * clip.duration, clip.start + 0.5 * clip.duration,
                     clip.start + 0.75 * clip.duration};
        }
        std::vector<double> values;
        for (const double time : times)
            if (const std::optional<double> value = sampleCover(project, clip, time))
                values.push_back(*value);
        if (values.empty()) continue;
        const double peak = *std::max_element(values.begin(), values.end());
        if (isCaptionPiece(piece)) {
            if (peak > coveredShare) hiddenCaptions.push_back(&piece);
            continue;
        }
        const auto above = std::count_if(values.begin(), values.end(),
                                         [](double v) { return v > coveredShare; });
        // Needs more than half of the samples that succeeded: two of three is hidden, one of two
        // is not.
        if (std::ptrdiff_t(values.size()) < 2 * above) {
            findings.push_back(
                {VideoCheck::Kind::hidden, VideoCheck::Weight::fix, clip.start + 0.5 * clip.duration,
                 {clip.id}, piece.label + " is hidden behind the subject",
                 fmt::format("Up to {} % of it is covered. Move it or make it larger: it reads best "
                             "with a third to a half of it hidden.",
                             roundWhole(peak * 100))});
        } else if (peak < uncoveredShare) {
            findings.push_back({VideoCheck::Kind::unhidden, VideoCheck::Weight::look, clip.start,
                                {clip.id}, piece.label + " never passes behind anything",
                                "Nothing stands in front of it in this part of the video: it shows "
                                "as a plain title."});
        }
    }
    // One hidden caption among several is let pass; it is reported only when it is the sole
    // caption behind the subject. The comparison uses all such captions, not just the sampled
    // ones.
    const bool lonelyHidden = hiddenCaptions.size() == 1 && behindCaptions.size() != 1;
    if (!hiddenCaptions.empty() && !lonelyHidden) {
        VideoCheck hidden{VideoCheck::Kind::hidden, VideoCheck::Weight::fix,
                          hiddenCaptions.front()->time, {}, "Captions are hidden behind the subject",
                          hiddenCaptions.front()->label +
                              " and others are mostly covered. Captions that must all be read are "
                              "safer in front."};
        for (const Words* caption : hiddenCaptions) hidden.clips.push_back(caption->clip.id);
        findings.push_back(std::move(hidden));
    }
    return findings;
}

}  // namespace pelmora::VideoChecks
