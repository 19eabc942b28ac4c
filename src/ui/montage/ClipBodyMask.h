#pragma once
// The rounded body of a timeline clip drawn without an antialiased clip path: the body is
// painted into a scratch picture in device pixels, cut by masks of the rounded shape kept per
// size and sub-pixel phase, and blitted at a whole device pixel. A path clip makes every fill
// under it go span by span (and, past a few dozen spans, through the toolkit's thread pool),
// and gives an edge's coverage once per fill laid under it; the masks cut the body once. A
// clip wide enough for corners of its own is cut only at its ends, by masks that know of its
// ends' sub-pixel phases (in sixty-fourths) but not of its width, so a zoom, which changes every
// width at every step, soon finds every mask made; a narrower clip is cut by a mask of its
// whole size.
//
// Used on the main thread only; the scratch and the masks are reused, so a warm paint allocates
// no pixels.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QRectF>

namespace pelmora {

class ClipBodyMask {
public:
    // Masks kept at most; the least recently used gives way.
    static constexpr std::size_t maxMasks = 256;
    // Scratch pictures wider or taller than this (device pixels) are not made: the caller
    // clips by the path instead.
    static constexpr int maxWidth = 8192, maxHeight = 512;

    static ClipBodyMask& shared();

    // Starts the body of the rounded rectangle `shown` of corner `radius`, to be drawn on
    // `painter`: answers the painter to draw it with, in `painter`'s coordinates, or null where
    // `painter`'s mapping is not a whole scale and translation or the picture would be too
    // large. The body is clipped to `covered()`, the device pixels `shown` touches: fills
    // should cover it whole (the masks give the edges their coverage, and a fill at whole
    // pixels stays off the slow span path). `finish` cuts the shape and blits the picture.
    QPainter* begin(QPainter& painter, const QRectF& shown, double radius);
    QRectF covered() const;
    void finish(QPainter& painter);

    std::size_t maskCount() const { return masks_.size(); }

private:
    enum class Part { left, right, whole };
    struct Mask {
        Part part = Part::whole;
        // Sixty-fourths of a device pixel.
        int phaseX = 0, phaseY = 0, width = 0, height = 0, radius = 0;
        std::uint64_t used = 0;
        QImage image;
    };
    // The mask of `part` of the rounded rectangle whose side (the left, or the right one counted
    // from the mask's right edge) lies `phaseX` into it, `columns` × `rows` pixels.
    const QImage& mask(Part part, double phaseX, double phaseY, double width, double height,
                       double radius, double scale, int columns, int rows);

    // The picture under way: where it goes in the painter's space and its device pixels.
    struct Placement {
        double left = 0, top = 0, scale = 1;
        int columns = 0, rows = 0, corner = 0;
        double phaseX = 0, phaseY = 0, rightGap = 0, width = 0, height = 0, radius = 0;
        bool whole = false;  // cut by one mask of its size
    };
    Placement placed_;
    bool active_ = false;
    QImage scratch_;
    QPainter scratchPainter_;
    std::vector<Mask> masks_;
    std::uint64_t clock_ = 0;
};

}  // namespace pelmora
