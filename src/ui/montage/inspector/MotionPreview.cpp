/*
 * Turns a motion sample into a picture by building a one-clip project and asking the still
 * renderer for one frame of it. Changes of sample, play state or visibility meet in invalidate,
 * which redraws or marks the picture out of date, and in followTicker, which starts or stops the
 * clock. Both lead to render, which calls makeProject, keeps the result in picture_ and schedules
 * a paint. While playing, render gets the clock's seconds; otherwise it gets no time and
 * makeProject picks a fixed moment. stale_ remembers an owed redraw while the widget is hidden.
 */
#include "ui/montage/inspector/MotionPreview.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "model/Hashing.h"
#include "motion/MotionState.h"
#include "render/TextLayout.h"
#include "video/CompositionStills.h"

namespace pelmora {

namespace {

// Fixed ids of the preview project, so that the renderer's caches know its layer again.
const Uuid& previewProjectID() {
    // Parsed once, on first use. The result is dereferenced directly, so the literal has to stay a
    // well-formed UUID.
    static const Uuid id = *Uuid::parse("5A3C0D1E-7B42-4C7E-9E51-00000000A001");
    return id;
}
const Uuid& previewTrackID() {
    static const Uuid id = *Uuid::parse("5A3C0D1E-7B42-4C7E-9E51-00000000A002");
    return id;
}
const Uuid& previewClipID() {
    static const Uuid id = *Uuid::parse("5A3C0D1E-7B42-4C7E-9E51-00000000A003");
    return id;
}
const Uuid& previewTextLayerID() {
    static const Uuid id = *Uuid::parse("5A3C0D1E-7B42-4C7E-9E51-00000000A004");
    return id;
}
// The card and the text have separate layer ids, so that a picture cached under one id is not
// taken for the other.
const Uuid& previewCardLayerID() {
    static const Uuid id = *Uuid::parse("5A3C0D1E-7B42-4C7E-9E51-00000000A005");
    return id;
}

// Upper limit, in seconds, for the entrance time that sets the length of the preview clip and of
// its cycle: at 1.8 the clip lasts 3.0 s and playback starts over every 2.7 s. Exits have no such
// limit.
constexpr double longestEntrance = 1.8;

// Ticks and immediate redraws both convert their time here, so they share one time base and a
// redraw between two ticks does not make the motion jump.
double previewSecondsOf(Scheduler::Clock::time_point at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

// Builds the layer in page coordinates, centred on the 360 × 200 page. The look matters for text
// only; the card ignores it.
Layer makeSampleLayer(bool isText, const TextStyle& look) {
    Layer layer;
    if (isText) {
        layer.id = previewTextLayerID();
        layer.name = "Abc";
        const TextContent text{"Abc", MotionPreview::makeSampleLook(look)};
        // The width is measured first because the height is measured for that width. The frame
        // then fits the text, and half of each measure is taken off the page's centre.
        const double width = measureWidth(text);
        const double height = measureHeight(text, width).height;
        layer.content = LayerContent::text(text);
        layer.frame = Rect{{MotionPreview::pageWidth / 2 - width / 2,
                            MotionPreview::pageHeight / 2 - height / 2},
                           {width, height}};
    } else {
        layer.id = previewCardLayerID();
        layer.name = "Card";
        layer.content = LayerContent::shape(ShapeContent(
            ShapeKind::rectangle,
            Fill::linear({{RGBA{0.36, 0.82, 1.0, 1.0}, 0}, {RGBA{0.55, 0.36, 0.96, 1.0}, 1}}, 135),
            std::nullopt, 0, false));
        // Centred by its numbers: 105 + 150 / 2 = 180 and 52 + 96 / 2 = 100, half the page each
        // way. A change of the page size needs new numbers here.
        layer.frame = Rect{{105, 52}, {150, 96}};
        layer.cornerRadius = 16;
    }
    return layer;
}

}  // namespace

// --- MotionSample ----------------------------------------------------------------------------

bool MotionSample::isEmpty() const {
    return kind == Kind::loop ? loop == LoopMotion::none : preset == MotionPreset::none;
}

// Only the field that belongs to the kind goes in, just as operator== compares only that one. The
// two must stay in step, or equal samples could get different hashes.
std::uint64_t MotionSample::hash() const {
    Hasher h;
    h.combine(static_cast<std::uint64_t>(kind));
    h.combine(kind == Kind::loop ? getRawValue(loop) : getRawValue(preset));
    return h.finalize();
}

bool MotionSample::operator==(const MotionSample& other) const {
    if (kind != other.kind) return false;
    return kind == Kind::loop ? loop == other.loop : preset == other.preset;
}

// --- MotionPreview ---------------------------------------------------------------------------

MotionPreview::StillRenderer& MotionPreview::stillRenderer() {
    // One renderer shared by all previews. The caller gets a reference to it, so an assignment
    // replaces it for each later render.
    static StillRenderer renderer = [](const Project& project, double time, double maxSide) {
        return CompositionBuilder::renderStill(project, time, maxSide);
    };
    return renderer;
}

TextStyle MotionPreview::makeSampleLook(const TextStyle& look) {
    TextStyle style = look;
    style.size = 92;
    style.alignment = TextAlign::center;
    style.strokeWidth = 0;
    style.highlight.reset();
    const auto* colour = std::get_if<Fill::Color>(&look.fill.value);
    const RGBA solid = look.fill.getSolidColor();
    // Weighted brightness of the fill. With components from 0 to 1, pure red gives 0.2126 and
    // turns white, while pure green gives 0.7152 and keeps its colour. A fill that is not a plain
    // colour turns white whatever its brightness.
    const double luminance = 0.2126 * solid.r + 0.7152 * solid.g + 0.0722 * solid.b;
    if (!colour || luminance < 0.25) style.fill = Fill::color(RGBA{1, 1, 1, 1});
    return style;
}

// Sets the fields one by one, so the look does not follow changes to TextStyle's own defaults. As
// sample text its size of 96 still becomes 92, since makeSampleLook runs on it too.
TextStyle MotionPreview::makeDefaultLook() {
    TextStyle style;
    style.fontName = "Avenir Next";
    style.weight = FontWeight::heavy;
    style.italic = false;
    style.size = 96;
    style.fill = Fill::color(RGBA{1, 1, 1, 1});
    style.alignment = TextAlign::center;
    style.letterSpacing = 0;
    style.lineHeight = 1.1;
    style.uppercase = false;
    style.underline = false;
    style.strokeColor.reset();
    style.strokeWidth = 0;
    style.highlight.reset();
    style.highlightPadding = 0.25;
    style.highlightRadius = 0.2;
    return style;
}

MotionPreview::Frame MotionPreview::makeProject(const MotionSample& sample, bool isText,
                                                const TextStyle& look, std::optional<double> time,
                                                const std::optional<MotionOptions>& options) {
    Clip clip;
    clip.id = previewClipID();
    clip.layer = makeSampleLayer(isText, look);
    clip.start = 0;
    double t = 0;
    switch (sample.kind) {
        case MotionSample::Kind::entrance: {
            const MotionPreset p = sample.preset;
            clip.motionIn = p;
            clip.motionInOptions = options;
            const double a =
                p == MotionPreset::none ? 0 : std::min(getDefaultDuration(p), longestEntrance);
            clip.duration = a + 1.2;
            if (!time) {
                // The still is taken part of the way into the entrance: for a = 0.5 at 0.21 s for
                // a text preset on text, otherwise at 0.07 s.
                t = (isText && MotionState::isTextPreset(p) ? 0.42 : 0.14) * a;
            } else {
                // The cycle ends 0.3 s before the clip does, so playback never runs off its end.
                // With a = 0.5 the clip lasts 1.7 s and the cycle 1.4 s, which leaves 0.9 s of
                // rest after the entrance.
                t = std::fmod(*time, a + 0.9);
            }
            break;
        }
        case MotionSample::Kind::exit: {
            const MotionPreset p = sample.preset;
            clip.motionOut = p;
            clip.motionOutOptions = options;
            const double d = getDefaultDuration(p);
            clip.duration = d + 0.8;
            if (!time) {
                // Counted back from the clip's end: for d = 0.5 the clip lasts 1.3 s and the still
                // is taken at 1.0 s, with 0.3 s left to go.
                t = (d + 0.8) - 0.6 * d;
            } else {
                // The cycle is 0.25 s longer than the clip, and the minimum holds the time just
                // before the end for that pause. With d = 0.5 the cycle lasts 1.55 s and the time
                // stays at 1.299 s from there on. The 0.001 keeps it inside the clip.
                t = std::min(std::fmod(*time, d + 0.8 + 0.25), d + 0.8 - 0.001);
            }
            break;
        }
        case MotionSample::Kind::loop:
            clip.motionLoop = sample.loop;
            clip.duration = 1000;
            // Wrapping at 600 s keeps the time well inside the 1000 s clip, however large the
            // clock's value is.
            t = time ? std::fmod(*time, 600) : 0.4;
            break;
    }
    // std::fmod keeps the sign of its first argument, so a negative clock value would give a
    // negative time.
    if (t < 0) t = 0;  // a clock before its reference date

    Project project = Project::create(
        CanvasFormat{"preview", "Preview", Size{pageWidth, pageHeight}, "film", true});
    project.id = previewProjectID();
    Track track;
    track.id = previewTrackID();
    track.kind = TrackKind::overlay;
    track.clips = CowVector<Clip>(std::vector<Clip>{std::move(clip)});
    project.timeline.tracks.push_back(std::move(track));
    return {std::move(project), t};
}

MotionPreview::MotionPreview(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent),
      scheduler_(scheduler),
      ticker_(scheduler, [this](Scheduler::Clock::time_point now) { render(previewSecondsOf(now)); }) {
    // The pointer's events go to the widget underneath, so a tile that holds a preview still gets
    // its own clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("motionPreview"));
}

void MotionPreview::setSample(const MotionSample& sample, bool isText, const TextStyle& look,
                              std::optional<MotionOptions> options) {
    // Equal inputs cost no render, unless a redraw is still owed; then the call goes on and asks
    // for it again.
    if (sample == sample_ && isText == isText_ && look == look_ && options == options_ && !stale_)
        return;
    sample_ = sample;
    isText_ = isText;
    look_ = look;
    options_ = std::move(options);
    invalidate();
}

void MotionPreview::setPlaying(bool playing) {
    if (playing == playing_) return;
    playing_ = playing;
    if (!playing_) stale_ = true;  // back to the still moment
    // The ticker is stopped before the still is asked for, so no later tick paints over it. The
    // last moving picture stays up until the still is drawn.
    followTicker();
    if (!playing_) invalidate();
}

void MotionPreview::invalidate() {
    stale_ = true;
    if (!isVisible()) return;  // drawn once it shows
    if (playing_) {
        render(previewSecondsOf(scheduler_.now()));
        return;
    }
    // A still waits for its own turn of the event loop, so that a grid of tiles shows (and
    // answers) while its stills come in one by one.
    if (stillQueued_) return;
    stillQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Things may have changed since the call was queued, so all conditions are checked
            // again. If the widget was hidden meanwhile, stale_ stays set and showEvent asks anew.
            // The flag is cleared first so that a later change can queue another still.
            stillQueued_ = false;
            if (stale_ && !playing_ && isVisible()) render(std::nullopt);
        },
        Qt::QueuedConnection);
}

void MotionPreview::followTicker() {
    if (playing_ && isVisible() && !sample_.isEmpty()) {
        ticker_.start();
    } else {
        ticker_.stop();
    }
}

// Clears stale_ before drawing, so a still that the renderer fails to deliver is not asked for
// again until the next change. The picture is then null and paintEvent draws nothing.
void MotionPreview::render(std::optional<double> time) {
    stale_ = false;
    if (sample_.isEmpty()) {
        if (!picture_.isNull()) {
            picture_ = QImage();
            update();
        }
        return;
    }
    const Frame frame = makeProject(sample_, isText_, look_, time, options_);
    ++renders_;
    const std::optional<QImage> picture = stillRenderer()(frame.project, frame.time, previewSide);
    picture_ = picture ? *picture : QImage();
    update();
}

void MotionPreview::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void MotionPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followTicker();
    if (stale_) invalidate();
}

// playing_ is left as it is, so a preview hidden while playing takes up the clock again when it
// shows.
void MotionPreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    followTicker();
}

void MotionPreview::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const QSizeF source = picture_.size();
    // The larger of the two ratios makes the picture cover the box without distortion, and the
    // clip cuts off the rest. A 300 × 150 picture in a 60 × 60 box takes 0.4, is drawn at 120 × 60
    // and loses 30 on each side.
    const double scale = std::max(box.width() / source.width(), box.height() / source.height());
    const QSizeF drawn = source * scale;
    if (cornerRadius_ > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, cornerRadius_, cornerRadius_);
        p.setClipPath(clip);
    } else {
        p.setClipRect(box);
    }
    p.drawImage(QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), picture_);
}

}  // namespace pelmora
