#pragma once
// The timeline's sense of time: the ruler's ticks and labels, the markers over it (beats as
// short ticks, the rest as bookmarks) and the playhead line with its head, each painted in the
// "timeline" space over the stretch of x that is exposed; and the seek that a click or drag on
// the ruler, the playhead or empty lane space makes.

#include <vector>

#include <QFont>
#include <QRectF>

#include "model/Timeline.h"

class QPainter;

namespace pelmora {

class ProjectEditor;

struct Ruler {
    static constexpr double height = 26;
    static constexpr double labelSize = 9.5;

    // Background, ticks and labels between x `from` and `to` (within 0…width).
    static void paint(QPainter& painter, double pps, double width, double from, double to);
    // The label of a tick at `time`.
    static QString label(double time);
    static const QFont& labelFont();
};

struct MarkersLayer {
    // Beat markers as 2 × 8 accent capsules at y 16, the others as pink bookmarks at y 2.
    static void paint(QPainter& painter, const std::vector<Marker>& markers, double pps,
                      double from, double to);
    static bool isBeat(const Marker& marker) { return marker.label == "beat"; }
};

struct PlayheadLine {
    static constexpr double lineWidth = 1.5;
    static constexpr double boxWidth = 14;
    static constexpr double headSize = 11;
    // The line (1.5 wide, `height` tall) and its head, centred on x.
    static void paint(QPainter& painter, double x, double height);
    // How far a press must travel before the playhead follows it.
    static constexpr double dragDistance = 10;
};

// Pauses the player and seeks to the time at x, snapped without the playhead as a target;
// nothing happens when x or the scale gives no time. Answers whether it sought.
bool seekTimelineAt(ProjectEditor& editor, double x);

}  // namespace pelmora
