#pragma once
// A picture of one entrance, exit or loop as the montage renderer draws it: a throw-away
// one-clip project (the text "Abc" in the clip's own look, or a gradient card) rendered at a
// time of the motion. Still, it shows one representative moment; playing, it follows the clock
// about 30 times a second. It renders only while it is shown: a hidden preview stops its
// clock and draws again once it shows.
//
// The preview project keeps the same ids from frame to frame, so the layer raster cache
// keeps the sample's picture between frames.

#include <cstdint>
#include <functional>
#include <optional>

#include <QImage>
#include <QWidget>

#include "model/Clip.h"
#include "model/LoopMotion.h"
#include "model/MotionPreset.h"
#include "model/Project.h"
#include "model/TextStyle.h"
#include "platform/core/Scheduler.h"
#include "ui/shell/FrameTicker.h"

namespace pelmora {

// What a preview shows: an entrance, an exit or a loop.
struct MotionSample {
    enum class Kind { entrance, exit, loop };
    Kind kind = Kind::entrance;
    MotionPreset preset = MotionPreset::none;  // entrance and exit
    LoopMotion loop = LoopMotion::none;        // loop

    static MotionSample entrance(MotionPreset preset) { return {Kind::entrance, preset, LoopMotion::none}; }
    static MotionSample exit(MotionPreset preset) { return {Kind::exit, preset, LoopMotion::none}; }
    static MotionSample looping(LoopMotion loop) { return {Kind::loop, MotionPreset::none, loop}; }

    // Its preset or loop is none.
    bool isEmpty() const;
    // The case (entrance 0, exit 1, loop 2), then the raw value of its preset or loop.
    std::uint64_t hash() const;
    bool operator==(const MotionSample& other) const;
};

class MotionPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr double pageWidth = 360;
    static constexpr double pageHeight = 200;
    static constexpr double previewSide = 300;

    using StillRenderer =
        std::function<std::optional<QImage>(const Project& project, double time, double maxSide)>;
    // The renderer of the pictures (the composition's stills unless a test replaces it).
    static StillRenderer& stillRenderer();

    // The preview project of a sample and the time to render it at: `time` unset gives the
    // sample's still moment, set gives the moment of a running clock (in seconds).
    struct Frame {
        Project project;
        double time = 0;
    };
    static Frame makeProject(const MotionSample& sample, bool isText, const TextStyle& look,
                             std::optional<double> time, const std::optional<MotionOptions>& options);
    // The sample text's look: size 92, centred, no stroke or plate; white unless the look's
    // fill is a plain colour of luminance 0.25 or more.
    static TextStyle makeSampleLook(const TextStyle& look);
    // The fixed look of a clip that has no text of its own (and of the style cards).
    static TextStyle makeDefaultLook();

    MotionPreview(Scheduler& scheduler, QWidget* parent = nullptr);

    // What to preview; an empty sample renders nothing.
    void setSample(const MotionSample& sample, bool isText, const TextStyle& look,
                   std::optional<MotionOptions> options = std::nullopt);
    // Playing follows the clock while shown; not playing shows the still moment.
    void setPlaying(bool playing);
    bool isPlaying() const { return playing_; }
    bool isTicking() const { return ticker_.isRunning(); }
    const MotionSample& sample() const { return sample_; }
    const QImage& picture() const { return picture_; }
    // The picture is clipped to a rounded rectangle of this radius (0: square corners).
    void setCornerRadius(double radius);
    // How many pictures this preview has asked the renderer for.
    std::uint64_t renderCount() const { return renders_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render(std::optional<double> time);
    void followTicker();
    void invalidate();

    Scheduler& scheduler_;
    FrameTicker ticker_;
    MotionSample sample_;
    bool isText_ = false;
    TextStyle look_;
    std::optional<MotionOptions> options_;
    bool playing_ = false;
    // The still is out of date (inputs changed while hidden, or never drawn).
    bool stale_ = true;
    bool stillQueued_ = false;
    QImage picture_;
    std::uint64_t renders_ = 0;
    double cornerRadius_ = 0;
};

}  // namespace pelmora
