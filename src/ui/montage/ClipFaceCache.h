#pragma once
// A timeline clip's face (everything its view paints but the readout) kept as pictures, so
// that a repaint blits them instead of drawing the filmstrip, waveform and marks again.
// Two layers are kept: what lies under the texts, and the outline with its marks over them;
// the texts are drawn between, straight on the surface, since glyphs blend by the colour
// under them. The face is cut into tiles `tileWidth` points wide along the clip, so a long clip
// at high zoom keeps only the stretch that shows. Each tile is drawn in device pixels at the
// sub-pixel phase the clip has on screen, and blitted at a whole device pixel: what shows is
// what the straight paint draws, within a level of rounding.
//
// The tiles hold while the clip's look does: same width, height, zoom, selection, phase and
// content generation (the view bumps it when its clip or its loaded strips change). A new look
// is painted straight until a later paint finds it unchanged (a zoom gesture changes it at
// every step, and tiles drawn for one step would never be shown again); then the tiles are
// drawn, in the buffers they already have.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QImage>
#include <QRectF>

class QPainter;

namespace pelmora {

class ClipView;

class ClipFaceCache {
public:
    static constexpr double tileWidth = 512;
    // How far a face may reach past the clip's frame: the badge and trim handles at the sides,
    // antialiased outlines above and below.
    static constexpr double sideReach = 16;
    static constexpr double edgeReach = 2;
    // Tiles kept per clip (both layers); the farthest from the one wanted gives way.
    static constexpr std::size_t maxTiles = 16;

    // Whether faces are cached at all (on by default). Off, every paint draws straight:
    // the reference the cached pictures are compared with.
    static void setEnabled(bool enabled);
    static bool isEnabled();

    // Paints `view`'s face over `frame` between x `from` and `to`, from the tiles (drawn when
    // missing). Answers false, painting nothing, where the painter's mapping is not a whole
    // scale and translation, or the look is new; the caller then paints straight.
    bool paint(QPainter& painter, ClipView& view, const QRectF& frame, double from, double to,
               double pps, bool selected, std::uint64_t generation);

    // Lets every picture go.
    void clear();
    std::size_t bytes() const;

private:
    struct Look {
        double pps = 0, width = 0, height = 0, phaseX = 0, phaseY = 0, scale = 0;
        bool selected = false;
        std::uint64_t generation = 0;
        bool operator==(const Look&) const = default;
    };
    struct Tile {
        unsigned layer = 0;
        int index = -1;
        bool valid = false;
        QImage image;
    };
    Tile& tileFor(unsigned layer, int index, QSize pixels);

    Look look_;
    bool lookHeld_ = false;  // painted at least twice in a row
    std::vector<Tile> tiles_;
};

}  // namespace pelmora
