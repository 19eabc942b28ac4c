/*
 * Shows the editor's play state and time, and turns the user's input into changes of them. Nothing
 * is stored here as the truth: buttons, slider and clock write to the editor, and its settled
 * signal brings the change back through follow() and followPlaying(). While playing, a one-shot
 * scheduler task moves the time on and schedules its successor; tick_ is non-null while that clock
 * runs.
 */
#include "ui/scene3d/Transport3D.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>

#include "editor/EditorHost.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorScenes3D.h"
#include "model/Timecode.h"
#include "ui/kit/Controls.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Theme.h"

namespace pelmora {

namespace {
// Integer division gives 33,333 microseconds. This sets how often the time is updated, not how
// fast it runs, since tick() measures the real time passed.
constexpr auto transportTickInterval = std::chrono::microseconds(1'000'000 / 30);
}  // namespace

Transport3D::Transport3D(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    play_ = new IconButton("play.fill", QStringLiteral("Play (space)"),
                           [this] { editor_.setPlaying3D(!editor_.getPlaying3D()); }, this);
    // Without keyboard focus the button can't take the space key or others for itself; the slider
    // and "Add to video" are set up likewise.
    play_->setFocusPolicy(Qt::NoFocus);
    play_->setAccessibleName(QStringLiteral("Play"));
    row->addWidget(play_, 0, Qt::AlignVCenter);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, sliderSteps);
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->setAccessibleName(QStringLiteral("Time"));
    QPalette palette = slider_->palette();
    palette.setColor(QPalette::Highlight, Theme::accent());
    slider_->setPalette(palette);
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        // follow() moves the slider too, and that must not count as the user scrubbing.
        if (placing_) return;
        // Position 2500 of 10000 in a 4 s scene is 4 * 2500 / 10000 = 1 s.
        scrubTo(sliderUpper() * value / sliderSteps);
    });
    row->addWidget(slider_, 1, Qt::AlignVCenter);
    time_ = new QLabel(this);
    time_->setFont(makeFixedDigitsFont(11, QFont::Medium));
    QPalette timePalette = time_->palette();
    timePalette.setColor(QPalette::WindowText, Theme::textSecondary());
    time_->setPalette(timePalette);
    row->addWidget(time_, 0, Qt::AlignVCenter);
    addToVideo_ = new PrimaryButton(QStringLiteral("Add to video"), this);
    addToVideo_->setSymbol("film.stack");
    addToVideo_->setToolTip(
        QStringLiteral("Puts this scene over the video at the playhead, for its whole length"));
    addToVideo_->setFocusPolicy(Qt::NoFocus);
    connect(addToVideo_, &QAbstractButton::clicked, this, [this] { addToVideo(); });
    row->addWidget(addToVideo_, 0, Qt::AlignVCenter);

    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::playing3D) followPlaying();
        if (field == EditorField::project || field == EditorField::currentSceneID ||
            field == EditorField::time3D || field == EditorField::playing3D)
            follow();
    });
    // The clock never outlives the editor it advances.
    connect(&editor_, &QObject::destroyed, this, [this] { tick_.reset(); });
    follow();
    // Starts the clock if the editor was already playing when the bar was made, as no signal will
    // tell of it.
    followPlaying();
}

Transport3D::~Transport3D() = default;

double Transport3D::sceneLength() const {
    const std::optional<Scene3D> scene = editor_.getCurrentScene();
    return scene ? scene->duration : defaultLength;
}

// Scrubbing also pauses, so the clock doesn't carry the time away from where the user put it.
void Transport3D::scrubTo(double seconds) {
    editor_.setTime3D(std::clamp(seconds, 0.0, sliderUpper()));
    editor_.setPlaying3D(false);
}

void Transport3D::follow() {
    const bool playing = editor_.getPlaying3D();
    play_->setSymbol(playing ? "pause.fill" : "play.fill");
    const double upper = sliderUpper();
    const double time = editor_.getTime3D();
    // setValue() emits valueChanged at once. Without the flag the slider's handler would call
    // scrubTo(), which would stop playback at its first tick and round the time to a slider step.
    placing_ = true;
    slider_->setValue(int(std::lround(std::clamp(time / upper, 0.0, 1.0) * sliderSteps)));
    placing_ = false;
    time_->setText(QString::fromStdString(formatTimecodeFrames(time, framesPerSecond) + " / " +
                                          formatTimecodeFrames(sceneLength(), framesPerSecond)));
    const std::optional<Scene3D> scene = editor_.getCurrentScene();
    addToVideo_->setEnabled(scene && !scene->objects.empty());
}

void Transport3D::followPlaying() {
    if (!editor_.getPlaying3D()) {
        tick_.reset();
        return;
    }
    // A clock that already runs is kept, so a repeated signal neither adds a second one nor resets
    // lastTick_.
    if (tick_) return;
    // Taken anew at each start, else the first tick would add the whole pause to the time.
    lastTick_ = editor_.getApp().getScheduler().now();
    scheduleTick();
}

void Transport3D::scheduleTick() {
    tick_ = editor_.getApp().getScheduler().after(transportTickInterval, [this] { tick(); });
}

void Transport3D::tick() {
    if (!editor_.getPlaying3D()) {
        tick_.reset();
        return;
    }
    const Scheduler::Clock::time_point now = editor_.getApp().getScheduler().now();
    const double elapsed = std::chrono::duration<double>(now - lastTick_).count();
    lastTick_ = now;
    // The remainder makes the loop: at 3.98 s in a 4 s scene, 0.05 s more gives 0.03 s.
    // sliderUpper() is at least 0.1, so the divisor is never zero even for a scene of no length.
    editor_.setTime3D(std::fmod(elapsed + editor_.getTime3D(), sliderUpper()));
    scheduleTick();
}

void Transport3D::addToVideo() {
    const std::optional<Scene3D> scene = editor_.getCurrentScene();
    if (!scene) return;
    addSceneToVideo(editor_, scene->id);
    editor_.setWorkspace(Workspace::montage);
}

}  // namespace pelmora
