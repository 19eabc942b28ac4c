#pragma once
// The bar under the 3D viewport: play and pause, the time slider, the time text and "Add to
// video". Playback only advances the editor's time3D, looping over the scene's length; its
// ticks come from the application's scheduler.

#include <memory>

#include <QWidget>

#include "platform/core/Scheduler.h"

class QLabel;
class QSlider;

namespace pelmora {

class ProjectEditor;
class IconButton;
class PrimaryButton;

class Transport3D : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 50;
    static constexpr int sliderSteps = 10000;
    static constexpr int framesPerSecond = 30;
    static constexpr double defaultLength = 4;
    static constexpr double shortestLoop = 0.1;

    explicit Transport3D(ProjectEditor& editor, QWidget* parent = nullptr);
    ~Transport3D() override;

    // The scene's duration, or 4 s without a scene.
    double sceneLength() const;
    // The slider's range: 0 ... max(length, 0.1).
    double sliderUpper() const { return std::max(sceneLength(), shortestLoop); }
    // A test seam: the user moves the slider to `seconds`.
    void scrubTo(double seconds);

    IconButton* playButton() const { return play_; }
    QSlider* slider() const { return slider_; }
    QLabel* timeText() const { return time_; }
    PrimaryButton* addToVideoButton() const { return addToVideo_; }
    bool isClockRunning() const { return tick_ != nullptr; }

    // "Add to video": the scene at the playhead for its length, then the montage.
    void addToVideo();

private:
    void follow();
    void followPlaying();
    void scheduleTick();
    void tick();

    ProjectEditor& editor_;
    IconButton* play_;
    QSlider* slider_;
    QLabel* time_;
    PrimaryButton* addToVideo_;
    std::unique_ptr<ScheduledTask> tick_;
    Scheduler::Clock::time_point lastTick_{};
    bool placing_ = false;
};

}  // namespace pelmora
