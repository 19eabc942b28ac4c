/*
 * Shows the pictures of NightSkyRenderer as widgets, moving or still. In the live view a new sky,
 * size or showing ends in rebuild(), which decides whether and when build() renders; build() swaps
 * in the base and stars, and updateRunning() starts or stops the tick that repaints them. A star's
 * look depends only on phase(), so a tick just asks for a repaint and paintEvent() works out
 * opacity and scale. The still view sends its triggers through request() and keeps a single
 * picture.
 */
#include "ui/shell/NightSky.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include "motion/Noise.h"
#include "platform/ui/Motion.h"
#include "platform/ui/ReducedMotion.h"

namespace pelmora {
namespace {

// Flags shared by the whole process. Setting one only stores it: a view takes up the first at its
// next updateRunning(), the second when it next comes to render.
std::atomic<bool> animateAlways{false};
std::atomic<bool> suppressed{false};
std::optional<bool>& reducedMotionAnswer() {
    static std::optional<bool> answer;
    return answer;
}

// Spreads `count` values around `base`: a noise of 0 gives base - amplitude, 0.5 gives base, 1
// gives base + amplitude. The factor 97 keeps the noise inputs of neighbouring stars apart, as
// star 0 starts at 0 and star 1 at 97.
StarKeyframes makeKeyframes(int count, int salt, int index, double base, double amplitude,
                            double duration) {
    StarKeyframes frames;
    for (int k = 0; k < count; ++k)
        frames.values.push_back(base + amplitude * (2 * hashNoise(std::int64_t(index) * 97 + k, salt) - 1));
    frames.values.push_back(frames.values.front());
    frames.duration = duration;
    frames.offset = duration * hashNoise(index, salt + 1);
    return frames;
}

}  // namespace

namespace NightSky {

std::uint32_t seed(std::string_view text) {
    std::uint32_t value = 2166136261u;
    // Read as unsigned so that bytes from 128 up are not sign-extended before the XOR; the product
    // wraps at 32 bits, as the hash requires.
    for (const unsigned char byte : text) {
        value ^= byte;
        value *= 16777619u;
    }
    return value;
}

// A test's answer wins; without one the desktop is asked once and its answer kept for the rest of
// the run.
bool prefersReducedMotion() {
    if (reducedMotionAnswer()) return *reducedMotionAnswer();
    static const bool desktop = desktopPrefersReducedMotion();
    return desktop;
}

void setReducedMotionForTesting(std::optional<bool> answer) { reducedMotionAnswer() = answer; }

bool isRenderingSuppressed() { return suppressed.load(); }
void setRenderingSuppressed(bool value) { suppressed.store(value); }

}  // namespace NightSky

double StarKeyframes::at(double seconds) const {
    const int n = static_cast<int>(values.size()) - 1;  // the last repeats the first
    // There is no loop to run with fewer than two values or a duration that is zero, negative or
    // not a number: the first value stands, or 0 without any.
    if (n <= 0 || !(duration > 0)) return values.empty() ? 0 : values.front();
    double t = std::fmod(seconds + offset, duration);
    if (t < 0) t += duration;
    const double position = t / duration * n;
    // Adding the duration to a tiny negative time can round up to the full duration. The position
    // is then n, and the cap keeps j on the last segment with u at 1.
    const int j = std::min(n - 1, static_cast<int>(std::floor(position)));
    const double u = position - j;
    // A closed loop: neighbours wrap around.
    const auto v = [&](int i) { return values[static_cast<std::size_t>(((i % n) + n) % n)]; };
    // With n = 7 and j = 0 the four points are values 6, 0, 1 and 2, so the curve passes the seam
    // without a kink.
    const double p0 = v(j - 1), p1 = v(j), p2 = v(j + 1), p3 = v(j + 2);
    return 0.5 * ((2 * p1) + (-p0 + p2) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u * u +
                  (-p0 + 3 * p1 - 3 * p2 + p3) * u * u * u);
}

StarTwinkle StarTwinkle::make(int index) {
    StarTwinkle twinkle;
    // For noise from 0 to 1 the cycle lasts 3.5 to 7.5 s. The breath takes 0.6 of it, so opacity
    // and size drift apart: at 5 s and 3 s they line up again only after 15 s.
    twinkle.cycle = hashNoise(index, 3) * 4 + 3.5;
    twinkle.swell = makeKeyframes(7, 11, index, 0.86, 0.14, twinkle.cycle);
    twinkle.breath = makeKeyframes(9, 23, index, 1.0, 0.05, 0.6 * twinkle.cycle);
    return twinkle;
}

// --- NightSkyView ----------------------------------------------------------------------------

bool NightSkyView::alwaysAnimate() { return animateAlways.load(); }
void NightSkyView::setAlwaysAnimate(bool always) { animateAlways.store(always); }

NightSkyView::NightSkyView(QWidget* parent, Scheduler& scheduler, NightSkyRenderer& renderer)
    : QWidget(parent), scheduler_(scheduler), renderer_(renderer) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { updateRunning(); });
}

NightSkyView::~NightSkyView() = default;

void NightSkyView::setSky(NightSkyRenderer::Sky sky) {
    if (sky == sky_) return;
    sky_ = sky;
    rebuild(true);
}

// Time counts only while running: after 10 s of twinkling and a minute's pause it goes on from 10.
double NightSkyView::phase() const {
    if (!running_) return pausedPhase_;
    return pausedPhase_ +
           std::chrono::duration<double>(scheduler_.now() - resumedAt_).count();
}

std::pair<double, double> NightSkyView::starLook(int index) const {
    if (index < 0 || index >= starCount() || !stars_[index].twinkle) return {1.0, 1.0};
    const StarTwinkle& twinkle = *stars_[index].twinkle;
    const double t = phase();
    return {twinkle.swell.at(t), twinkle.breath.at(t)};
}

// Asks for a build of the present size, pixel ratio and sky, or does nothing when the view is not
// on show, has no room or already has that picture. A view refused here while hidden is asked
// again by showEvent().
void NightSkyView::rebuild(bool immediate) {
    if (!window() || !window()->windowHandle() || !isVisible()) return;
    if (width() <= 1 || height() <= 1 || NightSky::isRenderingSuppressed()) return;
    // The window's first frame does not wait for the sky, which fades in anyway: the first
    // build starts once the window is on screen, after that frame is painted.
    QWindow* handle = window()->windowHandle();
    if (!built_ && !handle->isExposed()) {
        if (awaitedWindow_ != handle) {
            if (awaitedWindow_) awaitedWindow_->removeEventFilter(this);
            awaitedWindow_ = handle;
            handle->installEventFilter(this);
        }
        return;
    }
    const Built what{size(), devicePixelRatioF(), sky_};
    if (built_ && *built_ == what) return;
    building_.reset();
    // A resize renders once, a moment after the last change; anything else at once.
    building_ = scheduler_.after(immediate ? Scheduler::Clock::duration::zero() : resizeWait,
                                 [this, what] { build(what); });
}

void NightSkyView::build(Built what) {
    std::optional<NightSkyRenderer::Layers> layers =
        renderer_.layers(QSizeF(what.size), what.scale, what.sky);
    // A failed render leaves the old picture and `built_` as they were, so the next rebuild() can
    // try again.
    if (!layers) return;
    const bool first = !built_;
    base_ = std::move(layers->base);
    base_.setDevicePixelRatio(what.scale);
    stars_.clear();
    stars_.reserve(layers->sprites.size());
    for (std::size_t i = 0; i < layers->sprites.size(); ++i) {
        Star star{std::move(layers->sprites[i]), std::nullopt};
        star.sprite.image.setDevicePixelRatio(what.scale);
        if (what.sky.twinkle > 0) star.twinkle = StarTwinkle::make(static_cast<int>(i));
        stars_.push_back(std::move(star));
    }
    built_ = what;
    ++builds_;
    updateRunning();
    if (first) {
        Motion::animate(this, "fade", std::chrono::milliseconds(fadeInMs), Motion::Curve::easeInOut,
                        [this](double t) {
                            opacity_ = t;
                            update();
                        });
    } else {
        update();
    }
}

void NightSkyView::updateRunning() {
    const QWindow* handle = window() ? window()->windowHandle() : nullptr;
    const bool shown = handle && handle->isExposed() && isVisible();
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    const bool animated = std::any_of(stars_.begin(), stars_.end(),
                                      [](const Star& s) { return s.twinkle.has_value(); });
    // alwaysAnimate() overrides a hidden window or inactive application, but not a sky without
    // twinkling stars.
    const bool run = animated && ((shown && active) || alwaysAnimate());
    if (run == running_) return;
    if (run) {
        resumedAt_ = scheduler_.now();
        running_ = true;
        scheduleTick();
    } else {
        // Taken before `running_` drops, since phase() leaves out the current stretch once it is
        // false.
        pausedPhase_ = phase();
        running_ = false;
        ticking_.reset();
    }
}

void NightSkyView::scheduleTick() {
    ticking_ = scheduler_.after(tick, [this] {
        if (!running_) return;
        update(starRegion());
        scheduleTick();
    });
}

QRegion NightSkyView::starRegion() const {
    QRegion region;
    for (const Star& star : stars_) {
        // Room for the 5 % breath either way.
        const QRectF r = star.sprite.frame;
        // A star 20 wide gets 2 on each side, though at a scale of 1.05 it grows by only 0.5
        // there: the curve may overshoot its keyframes.
        region += r.adjusted(-r.width() * 0.05 - 1, -r.height() * 0.05 - 1, r.width() * 0.05 + 1,
                             r.height() * 0.05 + 1)
                      .toAlignedRect();
    }
    return region;
}

void NightSkyView::paintEvent(QPaintEvent* event) {
    if (base_.isNull() || opacity_ <= 0) return;
    QPainter p(this);
    p.setOpacity(opacity_);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Until the next build the pictures keep their frames, pinned at the top left. A twinkle
    // tick exposes only the stars' rectangles: the base is copied rectangle by rectangle, which
    // costs far less than one draw through a clip of many rectangles.
    const QRegion& region = event->region();
    if (region.rectCount() > 1) {
        // Source rectangles count image pixels, the target logical ones: at a ratio of 2, a strip
        // 20 wide from x 10 is read 40 wide from x 20.
        const double ratio = base_.devicePixelRatio();
        for (const QRect& r : region)
            p.drawImage(QRectF(r), base_,
                        QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
    } else {
        p.drawImage(QPointF(0, 0), base_);
    }
    const QRect exposed = event->rect();
    const double t = phase();
    for (const Star& star : stars_) {
        const QRectF frame = star.sprite.frame;
        if (!exposed.intersects(frame.toAlignedRect().adjusted(-2, -2, 2, 2))) continue;
        double alpha = 1, scale = 1;
        if (star.twinkle) {
            alpha = star.twinkle->swell.at(t);
            scale = star.twinkle->breath.at(t);
        }
        // The clamp is needed because the curve can swing above its highest keyframe, which may be
        // 1.
        p.setOpacity(opacity_ * std::clamp(alpha, 0.0, 1.0));
        const QSizeF size = frame.size() * scale;
        p.drawImage(QRectF(frame.center() - QPointF(size.width(), size.height()) / 2, size),
                    star.sprite.image);
    }
}

void NightSkyView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild(!built_);
}

void NightSkyView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    rebuild(true);
    updateRunning();
}

void NightSkyView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A build still pending would render for a hidden view; showEvent() asks again.
    building_.reset();
    updateRunning();
}

bool NightSkyView::eventFilter(QObject* watched, QEvent* event) {
    // Seen before the window paints for the exposure: the build is scheduled behind the paint.
    if (event->type() == QEvent::Expose && watched == awaitedWindow_ && awaitedWindow_->isExposed()) {
        awaitedWindow_->removeEventFilter(this);
        awaitedWindow_ = nullptr;
        rebuild(true);
    }
    return QWidget::eventFilter(watched, event);
}

bool NightSkyView::event(QEvent* event) {
    // A move to a screen of another scale re-renders.
    if (event->type() == QEvent::ScreenChangeInternal) rebuild(true);
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate ||
        event->type() == QEvent::Expose)
        updateRunning();
    return QWidget::event(event);
}

// --- StillNightSky ---------------------------------------------------------------------------

StillNightSky::StillNightSky(NightSkyRenderer::Sky sky, QWidget* parent, Scheduler& scheduler,
                             NightSkyRenderer& renderer)
    : QWidget(parent), scheduler_(scheduler), renderer_(renderer), sky_(sky) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void StillNightSky::setSky(NightSkyRenderer::Sky sky) {
    if (sky == sky_) return;
    sky_ = sky;
    request();
}

void StillNightSky::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    request();
}

void StillNightSky::request() {
    // Replacing the pending task folds several requests into one render. Size and ratio are read
    // when it runs, so the last ones count.
    pending_ = scheduler_.after(Scheduler::Clock::duration::zero(), [this] {
        if (width() <= 0 || height() <= 0 || NightSky::isRenderingSuppressed()) return;
        std::optional<QImage> picture =
            renderer_.image(sky_, QSizeF(size()), devicePixelRatioF(), 0, 4, true, true);
        if (!picture) return;
        const bool first = image_.isNull();
        image_ = std::move(*picture);
        if (first)
            Motion::animate(this, "fade", std::chrono::milliseconds(500), Motion::Curve::easeOut,
                            [this](double t) {
                                opacity_ = t;
                                update();
                            });
        else
            update();
    });
}

void StillNightSky::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter p(this);
    p.setOpacity(opacity_);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretched to the view until the picture of the new size is ready.
    p.drawImage(QRectF(rect()), image_);
}

QWidget* makeNightSky(const NightSkyRenderer::Sky& sky, bool live, QWidget* parent) {
    if (!live) return new StillNightSky(sky, parent);
    auto* view = new NightSkyView(parent);
    NightSkyRenderer::Sky shown = sky;
    // Cleared before the first setSky(), so the stars get no keyframes and the tick does not
    // start. A caller that sets another sky on the view later has to clear the twinkle itself.
    if (NightSky::prefersReducedMotion()) shown.twinkle = 0;
    view->setSky(shown);
    return view;
}

}  // namespace pelmora
