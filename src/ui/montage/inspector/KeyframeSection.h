#pragma once
// The Base tab's keyframe card: how many keyframes the clip has, previous and next, the diamond
// that adds or removes the keyframe at the playhead, a help text, the easing of the stretch
// under the playhead (TimingCurveEditor) and "Clear keyframes". Built once for a clip and
// refreshed in place on every change of the project or the playhead, so a curve drag lives
// through the project change its own live edit makes.

#include <cstddef>
#include <optional>

#include <QAbstractButton>

#include "model/Clip.h"
#include "model/ClipKeyframe.h"
#include "model/Curve.h"
#include "ui/montage/inspector/InspectorCard.h"

class QLabel;

namespace pelmora {

class IconButton;
class ProjectEditor;
class TimingCurveEditor;

// The count of keyframes on a sky capsule.
class KeyframeCountBadge : public QWidget {
    Q_OBJECT

public:
    explicit KeyframeCountBadge(QWidget* parent = nullptr);
    void setCount(std::size_t count);
    std::size_t count() const { return count_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::size_t count_ = 0;
};

// The 30 × 30 diamond: filled on the sky over a keyframe at the playhead, outlined otherwise.
class KeyframeDiamondButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 30;

    explicit KeyframeDiamondButton(QWidget* parent = nullptr);
    void setFilled(bool filled);
    bool isFilled() const { return filled_; }
    // "diamond.fill" or "diamond".
    const char* symbol() const { return filled_ ? "diamond.fill" : "diamond"; }
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool filled_ = false;
};

class KeyframeSection : public InspectorCard {
    Q_OBJECT

public:
    static constexpr double segmentTolerance = 0.03;
    static constexpr const char* offClipHelp = "Move the playhead over the clip to animate it.";
    static constexpr const char* animatedHelp =
        "Changes to position, size, rotation and opacity now make keyframes at the playhead.";
    static constexpr const char* stillHelp =
        "Add a keyframe, move the playhead, then move, resize, turn or fade the clip: Pelmora "
        "animates between them.";
    static constexpr const char* removeHelp = "Remove this keyframe";
    static constexpr const char* addHelp = "Add a keyframe at the playhead";
    // The easing shown for a stretch without its own curve.
    static Curve fallbackCurve() { return Curve::bezier(0.37, 0, 0.63, 1); }

    // The keyframe that starts the stretch under the playhead and its place in the stored
    // list: of the keyframes in time order, the last one at most 0.03 s after `localTime`,
    // unless it is the last of all. None with fewer than two keyframes.
    struct Segment {
        std::size_t index = 0;
        ClipKeyframe keyframe;
    };
    static std::optional<Segment> findSegmentKeyframe(const Clip& clip, double localTime);

    // The curve editor's preview runs on the editor's clock.
    KeyframeSection(ProjectEditor& editor, const Clip& clip, QWidget* parent = nullptr);

    // The clip as shown now (same id), read with the editor's playhead.
    void refresh(const Clip& clip);

    KeyframeCountBadge* badge() const { return badge_; }
    IconButton* previousButton() const { return previous_; }
    KeyframeDiamondButton* diamondButton() const { return diamond_; }
    IconButton* nextButton() const { return next_; }
    QLabel* helpLabel() const { return help_; }
    TimingCurveEditor* curveEditor() const { return curve_; }
    QAbstractButton* clearButton() const { return clear_; }
    // The keyframe whose curve the curve editor edits now.
    const std::optional<Segment>& segment() const { return segment_; }

private:
    void changeCurve(const std::optional<Curve>& curve);

    ProjectEditor& editor_;
    Clip clip_;
    std::optional<Segment> segment_;
    KeyframeCountBadge* badge_;
    IconButton* previous_;
    KeyframeDiamondButton* diamond_;
    IconButton* next_;
    QLabel* help_;
    TimingCurveEditor* curve_;
    QAbstractButton* clear_;
};

}  // namespace pelmora
