#pragma once
// The decorative starry backdrop: live, a base picture with every bright star drawn over it on
// its own and slowly pulsing in opacity and size (paused while the window is hidden or the
// application inactive, still when the desktop asks for less motion); or still, one picture
// rendered once per size, scale and sky. Clicks go through it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/core/Scheduler.h"
#include "ui/shell/NightSkyRenderer.h"

namespace pelmora {

namespace NightSky {
// The 32-bit FNV-1a hash of the text's UTF-8 bytes: a template card's own sky.
std::uint32_t seed(std::string_view text);
// Whether the desktop asks for less motion (GNOME's enable-animations off, where that
// setting exists); tests may set the answer.
bool prefersReducedMotion();
void setReducedMotionForTesting(std::optional<bool> answer);
// Skies render nothing while suppressed: the window's tests keep the GPU for the tests of the
// sky itself.
bool isRenderingSuppressed();
void setRenderingSuppressed(bool suppressed);
}  // namespace NightSky

// A looping keyframe animation: n values and the first again, evenly spaced over `duration`,
// passed through on a Catmull-Rom curve, starting `offset` into its cycle.
struct StarKeyframes {
    std::vector<double> values;
    double duration = 1;
    double offset = 0;

    double at(double seconds) const;
};

// How the star of an index pulses: its opacity ("swell") and its scale ("breath").
struct StarTwinkle {
    double cycle = 0;  // D, seconds
    StarKeyframes swell;
    StarKeyframes breath;

    static StarTwinkle make(int index);
};

// The live sky.
class NightSkyView : public QWidget {
    Q_OBJECT

public:
    static constexpr auto resizeWait = std::chrono::milliseconds(250);
    static constexpr int fadeInMs = 600;
    static constexpr auto tick = std::chrono::milliseconds(33);

    // Keeps the stars moving when the window is hidden or the application inactive (the
    // screenshot runs).
    static bool alwaysAnimate();
    static void setAlwaysAnimate(bool always);

    explicit NightSkyView(QWidget* parent = nullptr, Scheduler& scheduler = Scheduler::main(),
                          NightSkyRenderer& renderer = NightSkyRenderer::shared());
    ~NightSkyView() override;

    void setSky(NightSkyRenderer::Sky sky);
    const NightSkyRenderer::Sky& sky() const { return sky_; }

    // What is shown: the base picture and the stars with their pulses.
    bool hasPicture() const { return !base_.isNull(); }
    int starCount() const { return static_cast<int>(stars_.size()); }
    int builds() const { return builds_; }
    bool isRunning() const { return running_; }
    // Seconds of twinkling shown so far (it stands still while paused).
    double phase() const;
    // The opacity and scale star `index` shows now.
    std::pair<double, double> starLook(int index) const;
    // Looks again at whether the stars should move (the window's and application's state).
    void updateRunning();
    // What a twinkle tick repaints: the stars' rectangles with room for their breath.
    QRegion starRegion() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Built {
        QSize size;
        double scale = 1;
        NightSkyRenderer::Sky sky;
        bool operator==(const Built&) const = default;
    };
    struct Star {
        NightSkyRenderer::Sprite sprite;
        std::optional<StarTwinkle> twinkle;
    };
    void rebuild(bool immediate);
    void build(Built what);
    void scheduleTick();

    Scheduler& scheduler_;
    NightSkyRenderer& renderer_;
    NightSkyRenderer::Sky sky_;
    std::optional<Built> built_;
    std::unique_ptr<ScheduledTask> building_;
    std::unique_ptr<ScheduledTask> ticking_;
    // The window whose first showing on screen the first build waits for.
    QPointer<QWindow> awaitedWindow_;
    QImage base_;
    std::vector<Star> stars_;
    bool running_ = false;
    double pausedPhase_ = 0;
    Scheduler::Clock::time_point resumedAt_{};
    double opacity_ = 0;
    int builds_ = 0;
};

// The still sky: one picture per size, scale and sky, from the renderer's cache.
class StillNightSky : public QWidget {
    Q_OBJECT

public:
    explicit StillNightSky(NightSkyRenderer::Sky sky, QWidget* parent = nullptr,
                           Scheduler& scheduler = Scheduler::main(),
                           NightSkyRenderer& renderer = NightSkyRenderer::shared());
    void setSky(NightSkyRenderer::Sky sky);
    bool hasPicture() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void request();

    Scheduler& scheduler_;
    NightSkyRenderer& renderer_;
    NightSkyRenderer::Sky sky_;
    QImage image_;
    std::unique_ptr<ScheduledTask> pending_;
    double opacity_ = 1;
};

// A live or still sky.
QWidget* makeNightSky(const NightSkyRenderer::Sky& sky, bool live, QWidget* parent);

}  // namespace pelmora
