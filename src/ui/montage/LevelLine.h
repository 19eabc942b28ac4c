#pragma once
// The line of a clip's volume envelope over its waveform: along the top (4 points in) while
// the clip plays at its own volume, down toward the bottom in fades and under voices, at the
// bottom from −30 dB. White at opacity 0.9, 1.2 points wide; it takes no clicks.

#include <vector>

#include <QPointF>
#include <QRectF>

#include "model/Clip.h"
#include "sound/AudioMix.h"

class QPainter;

namespace pelmora {

struct LevelLine {
    static constexpr double kInset = 4;
    static constexpr double kFloorDecibels = -30;
    static constexpr double kOpacity = 0.9;
    static constexpr double kLineWidth = 1.2;

    std::vector<AudioMix::Point> points;  // AudioMix::makeGainPoints for the clip
    Clip clip;

    // The line's corners over a w × h canvas; empty with fewer than two points or a clip of
    // no length.
    std::vector<QPointF> corners(double w, double h) const;
    void paint(QPainter& painter, const QRectF& rect) const;
};

}  // namespace pelmora
