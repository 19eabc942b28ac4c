#pragma once
// Inside the image graph: one operation of a lazy image and the contract between operations
// and the renderer. Only the imaging library's own sources include this.
//
// The renderer asks each node for a region of pixels (`need`). The part of it inside the
// node's pixel bounds is the node's `active` region; the rest is transparent and filled by the
// renderer. For the active region the node names the region it needs of each input
// (`inputRect`), receives exactly those regions, and writes its own pixels.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/imaging/ByteRows.h"
#include "platform/imaging/ImageGeometry.h"
#include "platform/imaging/YuvSource.h"

namespace pelmora {

// Pixels of one region: CV_32FC4, premultiplied, the top row (highest y) first.
struct Tile {
    PixelRect rect;
    mutable cv::Mat pixels;  // empty when rect is empty; a view, so writable through const

    // The row at height y (rect.y <= y < rect.maxY()), starting at column rect.x.
    float* row(std::int64_t y) const {
        return pixels.ptr<float>(static_cast<int>(rect.maxY() - 1 - y));
    }
};

// The rows of a node's pixels over a region, made one at a time once the work over the whole
// region is done (a blur's coarse grid).
class RowMaker {
public:
    virtual ~RowMaker() = default;
    // Row `row` (0 the top) of the region: in `scratch` (room for the row) or in the maker's
    // own memory, valid until the thread asks this maker for another row. The caller asks for
    // the rows up to `end` next, in order: makers that work in pieces make no more than that.
    virtual const float* makeRow(int row, int end, float* scratch) const = 0;
};

class ImageNode {
public:
    virtual ~ImageNode() = default;

    ImageRect extent;
    // The pixels that can be other than transparent; none for an infinite extent.
    std::optional<PixelRect> bounds;
    std::vector<std::shared_ptr<const ImageNode>> inputs;

    // The pixels of input i needed to compute `active`. Point operations need the same region.
    virtual PixelRect inputRect(std::size_t /*input*/, const PixelRect& active) const {
        return active;
    }
    // The pixels of input i the node reads for `active`, as pixels or in place: a node that
    // reads an input's bytes where they lie (inputRect empty) names them here, so that the
    // rows bands share are measured as for pixels.
    virtual PixelRect readRect(std::size_t input, const PixelRect& active) const {
        return inputRect(input, active);
    }
    // When the node's pixels over `active` are exactly input 0's pixels over the returned
    // region (a crop, a whole-pixel move), the renderer shares them instead of copying.
    virtual std::optional<PixelRect> aliasRect(const PixelRect& /*active*/) const {
        return std::nullopt;
    }
    // When the node's pixels over `active` are already held in memory as premultiplied float
    // pixels (a source of pixels), a view of them that the renderer shares instead of copying;
    // consumers only ever read it.
    virtual std::optional<cv::Mat> heldPixels(const PixelRect& /*active*/) const {
        return std::nullopt;
    }
    // Writes `out` (covering `out.rect`, the active region); inputs[i] covers inputRect(i).
    virtual void compute(const Tile& out, const std::vector<Tile>& inputs) const = 0;

    // A node that changes input k only where its other inputs show something (a layer drawn
    // over a backdrop) names k here. When that input's buffer serves no one else and covers
    // exactly what is needed of the node, the renderer hands it over and calls computeInPlace
    // instead of compute: `inout` holds input k's pixels over the active region and becomes
    // the node's; inputs[k] is left empty.
    virtual std::optional<std::size_t> inPlaceInput() const { return std::nullopt; }
    virtual void computeInPlace(const Tile& /*inout*/, const std::vector<Tile>& /*inputs*/) const {}

    // A point operation on unpremultiplied colour (colour functions, matrices, cubes) with one
    // input and that input's extent and bounds says so here and changes `count` unpremultiplied
    // pixels of the row at height y from column x in place in applyColorStage. The renderer
    // runs a chain of such nodes, each feeding only the next, in one pass over each row,
    // premultiplying between them exactly as separate buffers would.
    virtual bool isColorStage() const { return false; }
    virtual void applyColorStage(float* /*rgba*/, std::size_t /*count*/, std::int64_t /*x*/,
                                 std::int64_t /*y*/) const {}

    // A point operation on premultiplied pixels (at most 16 inputs, each asked for exactly the
    // active region, each output pixel made from the same pixel of every input) says so here
    // and writes the row at height y from column x in computeRow, exactly as compute writes
    // it; `inputs[i]` points at input i's pixels of that row, and none of them is `out`. The
    // renderer runs colour stages over such rows while they are still in the cache.
    virtual bool isPointOperation() const { return false; }
    // A node whose rows are cheap once some work over the whole active region is done says so
    // here, and rowMaker does that work from the inputs compute would get, giving the rows
    // compute would write; null when it cannot. The renderer then hands the rows to a point
    // operation one at a time instead of keeping them all in a buffer.
    virtual bool makesRows() const { return false; }
    virtual std::shared_ptr<const RowMaker> rowMaker(const PixelRect& /*active*/,
                                                     const std::vector<Tile>& /*inputs*/) const {
        return nullptr;
    }
    virtual void computeRow(const float* const* /*inputs*/, float* /*out*/, std::size_t /*count*/,
                            std::int64_t /*x*/, std::int64_t /*y*/) const {}

    // A node whose pixels are its input's with the edge pixels repeated beyond them (a clamp)
    // names the input's pixels it repeats; null otherwise.
    virtual const PixelRect* repeatedEdges() const { return nullptr; }

    // When the node's pixels over `rect` are exactly 8-bit premultiplied rows held in memory (a
    // bitmap, or a crop or whole-pixel move of one), the first byte of the row at height y that
    // starts at column rect.x, with `bgra` set to the bytes' order; null otherwise. The pointer
    // is valid for rect.width pixels and for every y of the rect.
    virtual const std::uint8_t* byteRow(const PixelRect& /*rect*/, std::int64_t /*y*/,
                                        bool& /*bgra*/) const {
        return nullptr;
    }
    // Renders to 8 bits straight from byte rows the bytes that compute followed by
    // floatsToBytes gives (a value within a hair of a half may round the other way), for
    // graphs that allow it; false (having written nothing) otherwise. `data` is the row at the
    // rect's top.
    virtual bool writeBytes(const PixelRect& /*rect*/, std::uint8_t* /*data*/,
                            std::size_t /*bytesPerRow*/, bool /*bgra*/) const {
        return false;
    }

    // When the node's pixels over `rect` are exactly those of a bitmap decoded from a YUV
    // picture (the bitmap, a crop or whole-pixel move of it, a layer over it that does not
    // reach `rect`), where `rect` lies in that picture; none otherwise.
    virtual std::optional<YuvRegion> yuvRegion(const PixelRect& /*rect*/) const {
        return std::nullopt;
    }

    // True when every pixel over `rect` is known to be fully opaque (alpha exactly 1): a layer
    // drawn source-over there hides its backdrop exactly. False when unknown.
    virtual bool isOpaqueOver(const PixelRect& /*rect*/) const { return false; }

protected:
    // Sets extent and bounds: the pixels the extent touches (none when infinite).
    void setExtent(const ImageRect& e);
};

// Runs fn(firstRow, endRow) over the rows of a tile on the thread pool, in runs of at least
// `minRows` rows where the tile has them.
void forEachRowBand(const Tile& tile, const std::function<void(int, int)>& fn, int minRows = 1);
// The same over `rows` rows of `cols` pixels.
void forEachRowRun(int rows, int cols, const std::function<void(int, int)>& fn, int minRows = 1);

// The node's 8-bit rows over `rect` where they lie in memory (see byteRow), as rows of one
// stride; nothing where they aren't, or lie at different strides.
std::optional<ByteRows> byteRowsOf(const ImageNode& node, const PixelRect& rect);

}  // namespace pelmora
