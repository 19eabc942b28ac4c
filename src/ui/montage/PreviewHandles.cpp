/*
 * Draws the selected clip's frame and resize knob over the preview and turns mouse drags on them
 * into live edits. Painting and hit testing both start from shownClip(), so what is visible is
 * what can be grabbed. A press only notes the target; the first move of at least 1 point opens the
 * gesture and fixes start_, later moves are computed from it, and finish() closes what was opened.
 * A filled start_ therefore means that a player drag and an editor gesture are open.
 */
#include "ui/montage/PreviewHandles.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipFraming.h"
#include "ui/kit/Theme.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/PreviewGeometry.h"
#include "video/MontagePlayer.h"

namespace pelmora {

PreviewHandles::PreviewHandles(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName("previewHandles");
    retireWithEditor(this, editor_);
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project || field == EditorField::selectedClips ||
            field == EditorField::isPlaying || field == EditorField::playhead) {
            follow();
        }
    });
    // scale_ is still 0 here, so the handles start hidden and the pointer passes through until
    // setScale() brings a positive scale.
    follow();
}

PreviewHandles::~PreviewHandles() {
    // Gone in the middle of a drag: the preview composes in full again.
    if (start_ && !isRetired(this)) editor_.getPlayer().endClipDrag();
}

void PreviewHandles::setScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    follow();
}

std::optional<Clip> PreviewHandles::shownClip() const {
    // The retired test comes first, before anything reads editor_. Writing !(scale_ > 0) also
    // hides the handles for a scale that is not a number.
    if (isRetired(this) || !(scale_ > 0) || editor_.getIsPlaying()) return std::nullopt;
    std::optional<Clip> clip = editor_.getSelectedClipAtPlayhead();
    if (!clip || clip->layer.content.is<LayerContent::Audio>()) return std::nullopt;
    return clip;
}

QPainterPath PreviewHandles::frameShape() const {
    const std::optional<Clip> clip = shownClip();
    if (!clip) return {};
    return PreviewGeometry::moveFrameShape(clip->layer.frame, clip->layer.rotation, scale_);
}

QRectF PreviewHandles::handleSquare() const {
    const std::optional<Clip> clip = shownClip();
    if (!clip) return {};
    return PreviewGeometry::resizeHandleSquare(clip->layer.frame, scale_);
}

void PreviewHandles::follow() {
    // Without handles the whole layer lets the pointer through.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shownClip() && pressed_ == Drag::none);
    update();
}

void PreviewHandles::paintEvent(QPaintEvent*) {
    const std::optional<Clip> clip = shownClip();
    if (!clip) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Layer& layer = clip->layer;
    const QRectF box(0, 0, layer.frame.width() * scale_, layer.frame.height() * scale_);
    p.save();
    // The origin moves to the frame's centre, turns there, and moves back by half the box, so the
    // box rotates about its middle. A 100 × 50 frame at scale 2 makes a 200 × 100 box.
    p.translate(layer.frame.midX() * scale_, layer.frame.midY() * scale_);
    p.rotate(std::isfinite(layer.rotation) ? layer.rotation : 0);
    p.translate(-box.width() / 2, -box.height() / 2);
    // Drawn inside its bounds.
    p.setPen(QPen(Theme::accent(), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box.adjusted(0.75, 0.75, -0.75, -0.75));
    p.restore();
    // Taken after restore(), because the knob sits at the unrotated corner.
    const QPointF corner = handleSquare().center();
    const double r = PreviewGeometry::resizeKnobDiameter / 2;
    // The knob's soft shadow, then the knob.
    for (int ring = 3; ring >= 1; --ring) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 28));
        // The discs have radii 8.1, 7.4 and 6.7 and overlap, so the shadow grows darker towards
        // the knob of radius 6.
        p.drawEllipse(corner, r + ring * 0.7, r + ring * 0.7);
    }
    p.setBrush(Qt::white);
    p.drawEllipse(corner, r, r);
}

void PreviewHandles::mousePressEvent(QMouseEvent* event) {
    const std::optional<Clip> clip = shownClip();
    if (!clip || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    // The handle is tested before the frame: its square overlaps the frame's corner, and there
    // resizing wins.
    if (handleSquare().contains(at)) {
        pressed_ = Drag::resize;
    } else if (frameShape().contains(at)) {
        pressed_ = Drag::move;
    } else {
        event->ignore();
        return;
    }
    pressAt_ = at;
    clipID_ = clip->id;
    start_.reset();
    startFont_.reset();
}

void PreviewHandles::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ == Drag::none || !clipID_ || isRetired(this)) return;
    // Measured from the press and not from the previous event, so rounding does not add up over a
    // long drag.
    const QPointF translation = event->position() - pressAt_;
    if (!start_) {
        // A drag begins after 1 point of movement.
        if (std::hypot(translation.x(), translation.y()) < 1) return;
        const std::optional<Clip> clip = shownClip();
        // The selection or the playhead can have changed since the press; another clip is not
        // dragged in its place.
        if (!clip || clip->id != *clipID_) return;
        if (pressed_ == Drag::resize &&
            !PreviewGeometry::resizeFactor(clip->layer.frame.width(), 1, scale_)) {
            // A layer without width has nothing to scale from.
            pressed_ = Drag::none;
            return;
        }
        start_ = clip->layer.frame;
        if (pressed_ == Drag::resize) {
            if (const auto* text = clip->layer.content.get<LayerContent::Text>()) {
                startFont_ = text->style.size;
            }
        }
        editor_.beginGesture(pressed_ == Drag::move ? "Move" : "Resize");
        // The preview redraws only this clip while it moves.
        editor_.getPlayer().beginClipDrag(*clipID_);
    }
    const Rect start = *start_;
    if (pressed_ == Drag::move) {
        const Rect moved = PreviewGeometry::movedFrame(start, translation, scale_);
        moveClipAtPlayheadLive(editor_, *clipID_, moved.origin);
        return;
    }
    const std::optional<double> factor =
        PreviewGeometry::resizeFactor(start.width(), translation.x(), scale_);
    if (!factor) return;
    const Rect resized = PreviewGeometry::resizedFrame(start, *factor);
    // Text grows with its frame, from the size at the start: 40 at a factor of 1.5 gives 60.
    const std::optional<double> font =
        startFont_ ? std::optional<double>(*factor * *startFont_) : std::nullopt;
    resizeClipAtPlayheadLive(editor_, *clipID_, resized, font);
}

void PreviewHandles::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    finish();
}

void PreviewHandles::finish() {
    // Read before the reset, because start_ is the only record that a drag was opened; a plain
    // click has nothing to close.
    const bool began = start_.has_value();
    pressed_ = Drag::none;
    start_.reset();
    startFont_.reset();
    clipID_.reset();
    if (began && !isRetired(this)) {
        editor_.getPlayer().endClipDrag();
        editor_.endGesture();
    }
    follow();
}

}  // namespace pelmora
