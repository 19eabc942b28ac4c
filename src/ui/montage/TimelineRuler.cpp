#include "ui/montage/TimelineRuler.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "editor/ProjectEditor.h"
#include "model/Timecode.h"
#include "platform/ui/Squircle.h"
#include "ui/kit/Theme.h"
#include "ui/montage/TimelineGeometry.h"
#include "ui/montage/TimelineSymbols.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

// A label reaches this far right of its tick: ticks this far left of the exposed stretch are
// drawn too, for their labels.
constexpr double labelReach = 64;

}  // namespace

const QFont& Ruler::labelFont() {
    return timelineTextFont(labelSize, QFont::Normal);
}

QString Ruler::label(double time) {
    return QString::fromStdString(formatTimecode(time));
}

void Ruler::paint(QPainter& painter, double pps, double width, double from, double to) {
    if (!(width > 0) || !std::isfinite(pps) || !(pps > 0)) return;
    const double left = std::max(from, 0.0), right = std::min(to, width);
    if (!(right > left)) return;
    painter.fillRect(QRectF(left, 0, right - left, height), [] {
        QColor deep = Theme::backgroundDeep();
        deep.setAlphaF(0.6f);
        return deep;
    }());
    const QColor tick = Theme::textTertiary();
    painter.setFont(labelFont());
    painter.setPen(Theme::textSecondary());
    for (const RulerTick& t : TimelineGeometry::rulerTicks(pps, width, from - labelReach, to)) {
        if (t.x >= left - 1) {
            painter.fillRect(t.major ? QRectF(t.x, 12, 1, 14) : QRectF(t.x, 18, 1, 8), tick);
        }
        if (t.major) {
            // The label's leading edge 3 right of the tick, its centre at y 7.
            painter.drawText(QRectF(t.x + 3, 0, labelReach, 14), Qt::AlignLeft | Qt::AlignVCenter,
                             label(t.time));
        }
    }
}

void MarkersLayer::paint(QPainter& painter, const std::vector<Marker>& markers, double pps,
                         double from, double to) {
    if (!std::isfinite(pps) || !(pps > 0)) return;
    QColor beat = Theme::accent();
    beat.setAlphaF(0.9f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Marker& marker : markers) {
        const double x = marker.time * pps;
        if (!std::isfinite(x) || x < from - 8 || x > to + 8) continue;
        if (isBeat(marker)) {
            painter.fillPath(makeCapsule(QRectF(x - 1, 16, 2, 8)), beat);
        } else {
            // The flag's 8-wide frame from x − 4, 2 below the ruler's top.
            paintTimelineSymbol(painter, "bookmark.fill", QPointF(x, 2 + 6), 12, Theme::pink());
        }
    }
    painter.restore();
}

void PlayheadLine::paint(QPainter& painter, double x, double height) {
    painter.fillRect(QRectF(x - lineWidth / 2, 0, lineWidth, height), Qt::white);
    // The head: the triangle's glyph is about 0.4 of its em wide and stands from 2/24 above
    // the em's centre to 3/24 below it; drawn 11 wide with its top at the ruler's top.
    const double em = 2.4 * headSize;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintTimelineSymbol(painter, "arrowtriangle.down.fill", QPointF(x, em * 2 / 24), em, Qt::white);
    painter.restore();
}

bool seekTimelineAt(ProjectEditor& editor, double x) {
    const double pps = editor.getPixelsPerSecond();
    if (!std::isfinite(pps) || !(pps > 0) || !std::isfinite(x)) return false;
    const double time = editor.snapTime({}, false, x / pps).time;
    MontagePlayer& player = editor.getPlayer();
    player.pause();
    player.seek(time);
    return true;
}

}  // namespace pelmora
