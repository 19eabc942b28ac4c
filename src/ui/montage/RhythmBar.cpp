/*
 * Paints a study's timing as layers over one time axis, later layers covering earlier ones.
 * setStudy() stores a copy and asks for a repaint, paintEvent() passes the stored values to the
 * static draw(), and draw() works from its arguments alone, so it can paint without a widget.
 * Beats and hits stand on the bottom edge, while cuts and flashes hang from the top and end 16
 * points above it.
 */
#include "ui/montage/RhythmBar.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "platform/ui/Squircle.h"

#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

RhythmBar::RhythmBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("rhythmBar"));
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(QString::fromUtf8(helpText));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void RhythmBar::setStudy(const VideoStudy& study, std::optional<std::int64_t> selected) {
    if (study_ == study && selected_ == selected) return;
    study_ = study;
    selected_ = selected;
    update();
}

void RhythmBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, QSizeF(size()), study_, selected_);
}

void RhythmBar::draw(QPainter& p, QSizeF size, const VideoStudy& study,
                     std::optional<std::int64_t> selected) {
    const double W = size.width();
    const double H = size.height();
    // At least 0.1 seconds, so a study without a duration does not divide by zero. On a bar 600
    // wide, second 12 of 30 falls at 240.
    const double D = std::max(study.duration, 0.1);
    auto x = [W, D](double t) { return W * t / D; };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // 1. Background.
    p.fillPath(makeSquircle(QRectF(0, 0, W, H), 8), QColor(0, 0, 0, qRound(0.35 * 255)));

    // 2. The selected shot.
    if (selected && *selected >= 0 && *selected < std::int64_t(study.shots.size())) {
        const VideoStudy::Shot& shot = study.shots[std::size_t(*selected)];
        const double left = x(shot.start);
        // A very short shot still gets 2 points of width.
        p.fillRect(QRectF(left, 0, std::max(x(shot.end) - left, 2.0), H),
                   withAlpha(Theme::accent(), 0.18));
    }

    // 3. Loudness.
    if (study.energy.size() > 1) {
        // One value for each 0.1 seconds. On a bar 64 high a value of 1 reaches up to y = 12.8,
        // and 0 lies on the bottom edge.
        QPainterPath loudness(QPointF(0, H));
        for (std::size_t i = 0; i < study.energy.size(); ++i)
            loudness.lineTo(x(0.1 * double(i)), H - 0.8 * H * study.energy[i]);
        loudness.lineTo(W, H);
        loudness.closeSubpath();
        p.fillPath(loudness, withAlpha(Theme::violet(), 0.35));
    }

    // 4. Beats.
    const QColor tick = whiteAt(0.35);
    for (const double t : study.beats) p.fillRect(QRectF(x(t), H - 8, 1, 8), tick);

    // 5. The music's hits.
    const QColor hit = withAlpha(Theme::cyan(), 0.8);
    for (const double t : study.rhythm.accents) p.fillRect(QRectF(x(t) - 0.5, H - 14, 2, 14), hit);

    // 6. Cuts, hanging from the top.
    const QColor cut = whiteAt(0.7);
    // Begins at 1, because the start of the first shot is not a cut.
    for (std::size_t i = 1; i < study.shots.size(); ++i)
        p.fillRect(QRectF(x(study.shots[i].start), 0, 1, H - 16), cut);

    // 7. Flashes.
    for (const double t : study.flashes) p.fillRect(QRectF(x(t) - 1, 0, 3, H - 16), Theme::amber());
    p.restore();
}

}  // namespace pelmora
