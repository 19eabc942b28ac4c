// check_layout: the montage's texts looked at as a designer would before export: texts that
// overlap, texts cut by the frame's edge and texts under a phone app's buttons and captions.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <QImage>

#include "agent/AgentTools.h"
#include "agent/families/LayoutCheck.h"
#include "agent/families/StudyClipSupport.h"
#include "agent/families/StudyTools.h"
#include "editor/ProjectEditor.h"
#include "render/LayerEffects.h"
#include "render/LayerRasterizer.h"

namespace pelmora::StudyTools {

namespace {

// Collects the visible text and caption clips within a time range, finds where each one's drawn
// pixels lie on the canvas, and reports overlapping pairs and texts too near the edges.
// `checkLayout` builds a resting window per clip, then asks `LayoutChecker` for boxes at chosen
// moments. The checker combines the clip's keyframed frame with an ink box from `measureInkBox`,
// which draws the layer at a small scale and scans its alpha. Ink is kept as fractions of the
// layer frame, and boxes as fractions of the canvas.
constexpr int inkAlpha = 111;
// Seconds two texts must rest on screen together before their overlap counts; sharing exactly this
// long is not enough.
constexpr double shortestSharedTime = 0.05;
// Measured against the smaller box, so a small text lying on a large one is still noticed. With
// areas 0.04 and 0.01, the shared area must exceed 0.0004.
constexpr double overlapShare = 0.04;
constexpr std::string_view cutMessage = "cut by the frame";
constexpr std::string_view zoneMessage =
    "in the app's UI zone (may be hidden by buttons or captions)";

const Rect wholeFrame{{0, 0}, {1, 1}};

// The picture the rasterizer would make of the layer at `inkScale`, in pixels, worked out
// from its frame, pins and effects without drawing it.
double estimatePicturePixels(const Layer& layer) {
    // Uses the same quantized scale as the measurement below. Padding is in layer units and lies
    // on both sides, hence `2 * q * padding`. With q at 0.3, a 400 by 100 frame without pins or
    // effects comes to 120 by 30, or 3600 pixels.
    const double q = LayerRasterizer::quantizeScale(inkScale);
    double padding = 0;
    if (layer.corners && !layer.corners->isZero()) padding += std::ceil(layer.corners->getMaxOffset());
    if (layer.effects.hasAnyEffect()) padding += measurePadding(layer.effects);
    const double w = std::max(std::round(q * layer.frame.size.width), 1.0) + 2 * q * padding;
    const double h = std::max(std::round(q * layer.frame.size.height), 1.0) + 2 * q * padding;
    return w * h;
}

// The alpha of a pixel, for the two 8-bit premultiplied layouts (alpha is the fourth byte of
// both in memory).
bool hasDirectAlpha(const QImage& image) {
    return image.format() == QImage::Format_ARGB32_Premultiplied ||
           image.format() == QImage::Format_RGBA8888_Premultiplied ||
           image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGBA8888;
}

struct InkBounds {
    int minX, minY, maxX, maxY;
};

// The smallest rectangle of pixels at or above the threshold, in whole pixels.
std::optional<InkBounds> findInk(const QImage& picture) {
    const QImage alpha =
        hasDirectAlpha(picture) ? picture : picture.convertToFormat(QImage::Format_Alpha8);
    // Alpha is either the only byte of a pixel or the last of four, so the offset is 0 or 3.
    // Shifting the row pointer by it lets `row[x * step]` read alpha in both cases.
    const int step = alpha.format() == QImage::Format_Alpha8 ? 1 : 4;
    const int offset = step - 1;
    const int w = alpha.width(), h = alpha.height();
    // Starts inside out, so the first inked row replaces all four values. A `maxX` still at -1 at
    // the end means no pixel reached the threshold.
    InkBounds ink{w, h, -1, -1};
    for (int y = 0; y < h; ++y) {
        const uchar* row = alpha.constScanLine(y) + offset;
        int x = 0;
        while (x < w && row[x * step] < inkAlpha) ++x;
        // A row without ink must not touch the bounds. Past this point pixel `x` is inked, so the
        // scan from the right is sure to stop there at the latest.
        if (x == w) continue;
        int last = w - 1;
        while (last > x && row[last * step] < inkAlpha) --last;
        ink.minX = std::min(ink.minX, x);
        ink.maxX = std::max(ink.maxX, last);
        ink.minY = std::min(ink.minY, y);
        ink.maxY = y;
    }
    if (ink.maxX < 0) return std::nullopt;
    return ink;
}

// Points at a clip inside the project rather than copying it, so it is valid only while the
// timeline's clips stay put. `checkLayout` does not suspend between collecting candidates and
// using them.
struct Candidate {
    const Clip* clip;
    double restFrom;  // the resting window: after the entrance, before the exit
    double restTo;
};

// The caps of 0.6 and 0.5 of the duration can together exceed the clip. With a start of 0, a
// duration of 2 and both motions 1.5 long, the window runs from 1.2 to 1.0. The overlap test drops
// such a window, while the edge test still uses its middle, 1.1.
Candidate makeCandidate(const Clip& clip) {
    double entrance = 0, exit = 0;
    if (clip.motionIn != MotionPreset::none)
        entrance = std::min(0.6 * clip.duration,
                            clip.motionInDuration.value_or(getDefaultDuration(clip.motionIn)));
    if (clip.motionOut != MotionPreset::none)
        exit = std::min(0.5 * clip.duration,
                        clip.motionOutDuration.value_or(getDefaultDuration(clip.motionOut)));
    return {&clip, clip.start + entrance, clip.start + clip.duration - exit};
}

double roundLayoutThousandths(double v) {
    return std::round(v * 1000) / 1000;
}

Json layoutBoxJSON(const Rect& box) {
    return Json::array({roundLayoutThousandths(box.origin.x), roundLayoutThousandths(box.origin.y),
                        roundLayoutThousandths(box.size.width),
                        roundLayoutThousandths(box.size.height)});
}

class LayoutChecker {
public:
    LayoutChecker(Size canvas, RenderScope scope) : canvas_(canvas), scope_(std::move(scope)) {}

    // The clip's box at timeline time t, in fractions of the canvas.
    Rect boxAt(const Clip& clip, double t) {
        Rect frame = clip.layer.frame;
        if (clip.hasKeyframes()) {
            // Keyframes are sampled in clip time and give a centre and a scale, so the frame grows
            // around that centre. A 200 wide frame at scale 2 centred on 500 spans 300 to 700. Ink
            // starting at 0.25 and 0.5 wide then covers 400 to 600, which on a 1000 wide canvas is
            // 0.4 to 0.6.
            if (std::optional<KeyframeSample> sample = clip.sampleKeyframes(t - clip.start)) {
                const double w = frame.size.width * sample->scale;
                const double h = frame.size.height * sample->scale;
                frame = {{sample->center.x - w / 2, sample->center.y - h / 2}, {w, h}};
            }
        }
        const Rect ink = inkOf(clip);
        return {{(frame.minX() + ink.origin.x * frame.size.width) / canvas_.width,
                 (frame.minY() + ink.origin.y * frame.size.height) / canvas_.height},
                {ink.size.width * frame.size.width / canvas_.width,
                 ink.size.height * frame.size.height / canvas_.height}};
    }

private:
    // Drawing is the costly step, so each clip is measured once, however many pairs and moments
    // ask for it. That works because ink is relative to the frame: moving or scaling the frame
    // does not change the fractions. References into an `unordered_map` stay valid when later
    // clips are added.
    const Rect& inkOf(const Clip& clip) {
        auto found = inks_.find(clip.id);
        if (found == inks_.end())
            found = inks_.emplace(clip.id, measureInkBox(clip.layer, scope_)).first;
        return found->second;
    }

    Size canvas_;
    RenderScope scope_;
    std::unordered_map<Uuid, Rect> inks_;
};

}  // namespace

Rect measureInkBox(const Layer& layer, const RenderScope& scope) {
    const Rect& frame = layer.frame;
    // Written as "not greater than zero" so that a NaN side also ends here; `<= 0` would let it
    // through. The limit test below is phrased the same way for the same reason.
    if (!(frame.size.width > 0) || !(frame.size.height > 0)) return wholeFrame;
    // A picture beyond the limit is never drawn: the rasterizer would allocate it first.
    if (!(estimatePicturePixels(layer) <= largestInkPicture)) return wholeFrame;
    const std::optional<LayerRaster> raster =
        LayerRasterizer::shared().rasterizeLayer(layer, scope, inkScale);
    if (!raster) return wholeFrame;
    const QImage& picture = raster->image;
    const double w = picture.width(), h = picture.height();
    if (!(w > 0) || !(h > 0) || w * h > largestInkPicture) return wholeFrame;
    const std::optional<InkBounds> ink = findInk(picture);
    if (!ink) return wholeFrame;

    // The padding comes back in layer points; in the picture's pixels it is that times the
    // scale the picture was drawn at, which the picture's own width tells.
    const double q = LayerRasterizer::quantizeScale(inkScale);
    const double p = raster->padding * q;
    // With q at 0.3, a 400 wide frame and padding of 10, the picture is 126 wide, p is 3 and k is
    // 120 / 400 = 0.3. Ink from pixel 33 to 92 then starts at 30 / 0.3 / 400 = 0.25 and is 60 /
    // 0.3 / 400 = 0.5 wide. The `+ 1` is there because both end pixels are inked.
    const double k = (w - 2 * p) / frame.size.width;  // pixels per design unit
    if (!(k > 0) || !std::isfinite(k)) return wholeFrame;
    return {{(ink->minX - p) / k / frame.size.width, (ink->minY - p) / k / frame.size.height},
            {(ink->maxX - ink->minX + 1) / k / frame.size.width,
             (ink->maxY - ink->minY + 1) / k / frame.size.height}};
}

Task<ToolOutput> checkLayout(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Project& project = editor->getProject();
    const Size canvas = readCanvasSize(*editor);
    const double W = canvas.width, H = canvas.height;
    const double from = readNumber(arguments, "start").value_or(0.0);
    const std::optional<double> given = readNumber(arguments, "end");
    const double to = given ? *given : project.timeline.computeDuration();
    // Unless the caller decides, the zone check applies to clearly upright canvases: on at 1080 by
    // 1920, off at 1920 by 1080.
    const bool zones = readFlag(arguments, "ui_zones").value_or(H > 1.3 * W);

    std::vector<Candidate> candidates;
    for (const Track& track : project.timeline.tracks) {
        if (track.isHidden) continue;
        if (track.kind != TrackKind::overlay && track.kind != TrackKind::text &&
            track.kind != TrackKind::caption)
            continue;
        for (const Clip& clip : track.clips) {
            const bool text = clip.layer.content.get<LayerContent::Text>() ||
                              clip.layer.content.get<LayerContent::Caption>();
            // Clips that merely touch the range are left out: one ending exactly at `from` or
            // starting exactly at `to` is not checked.
            if (text && clip.start + clip.duration > from && clip.start < to)
                candidates.push_back(makeCandidate(clip));
        }
    }

    LayoutChecker checker(canvas, ProjectEditor::makeRenderScope(project));
    Json problems = Json::array();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        for (std::size_t j = i + 1; j < candidates.size(); ++j) {
            const Candidate& a = candidates[i];
            const Candidate& b = candidates[j];
            const double shareFrom = std::max({a.restFrom, b.restFrom, from});
            const double shareTo = std::min({a.restTo, b.restTo, to});
            // The shared window is the overlap of both resting windows and the requested range; it
            // is negative when they do not meet. One sample at its middle stands for the whole
            // window, so an overlap occurring only at another moment is not reported.
            if (!(shareTo - shareFrom > shortestSharedTime)) continue;
            const double t = (shareFrom + shareTo) / 2;
            const Rect boxA = checker.boxAt(*a.clip, t);
            const Rect boxB = checker.boxAt(*b.clip, t);
            const double w = std::min(boxA.maxX(), boxB.maxX()) - std::max(boxA.minX(), boxB.minX());
            const double h = std::min(boxA.maxY(), boxB.maxY()) - std::max(boxA.minY(), boxB.minY());
            if (!(w > 0) || !(h > 0)) continue;
            const double smaller = std::min(boxA.size.width * boxA.size.height,
                                            boxB.size.width * boxB.size.height);
            if (!(w * h > overlapShare * smaller)) continue;
            problems.push_back(
                {{"problem", "overlap"},
                 {"clips", Json::array({a.clip->id.toString(), b.clip->id.toString()})},
                 {"texts", Json::array({a.clip->layer.name, b.clip->layer.name})},
                 {"from", roundLayoutThousandths(shareFrom)},
                 {"to", roundLayoutThousandths(shareTo)},
                 {"boxes", Json::array({layoutBoxJSON(boxA), layoutBoxJSON(boxB)})}});
        }
    }

    for (const Candidate& c : candidates) {
        const double middle = (c.restFrom + c.restTo) / 2;
        // The middle of the resting window is moved into the requested range, so a text is judged
        // at a moment the caller asked about. With a middle of 5 and a range of 6 to 9, it is
        // judged at 6.
        const Rect box = checker.boxAt(*c.clip, std::max(from, std::min(middle, to)));
        std::string_view problem;
        // The edge test comes first, so a text gets at most one of the two messages. The zone
        // covers the top 8%, the bottom 18% and a strip on the right below the middle: a box
        // reaching 0.9 across and 0.6 down is reported for that strip alone.
        if (box.minX() < 0.01 || box.maxX() > 0.99 || box.minY() < 0.005 || box.maxY() > 0.995)
            problem = cutMessage;
        else if (zones && (box.minY() < 0.08 || box.maxY() > 0.82 ||
                           (box.maxX() > 0.88 && box.maxY() > 0.52)))
            problem = zoneMessage;
        if (problem.empty()) continue;
        problems.push_back({{"problem", problem},
                            {"clips", Json::array({c.clip->id.toString()})},
                            {"texts", Json::array({c.clip->layer.name})},
                            {"box", layoutBoxJSON(box)}});
    }

    co_return ToolOutput::json(
        {{"texts_checked", candidates.size()}, {"problems", std::move(problems)}});
}

}  // namespace pelmora::StudyTools
