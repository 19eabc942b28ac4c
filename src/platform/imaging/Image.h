#pragma once
// The lazy image: an immutable value that describes how to compute pixels, evaluated only over
// the region that a render asks for (ImageRenderer.h).
//
// Working colour: 32-bit float per channel, premultiplied alpha, gamma-encoded sRGB, unclamped:
// values above 1 or below 0 survive from one step to the next, and only a render to 8 bits
// clamps. Colour filters (colour matrix, colour functions, colour cubes) see unpremultiplied
// colour; compositing and blends work on premultiplied values.
//
// Geometry: pixels with y pointing up; pixel (i, j) covers [i, i + 1] x [j, j + 1]. An image's
// extent is finite, infinite (constant colours, gradients, clamped images) or empty (nothing
// at all: `Image()`), never "clear pixels cropped to a rectangle". Outside its extent an image
// is transparent.
//
// Every operation returns a new image and shares its inputs; a node used by several
// consumers is computed once per render. An argument that is not a number (a NaN or infinite
// size, rectangle, scale or matrix) gives the empty image instead of undefined arithmetic.
//
// Typical use:
//   Image picture = Image::fromBitmap(qimage);                  // extent (0, 0, w, h)
//   Image placed = picture.transformed(Affine::rotation(0.3));  // nothing computed yet
//   Image page = placed.blended(BlendOp::multiply, Image::constant({1, 1, 1, 1}))
//                     .cropped(ImageRect::make(0, 0, 1080, 1920));
//   QImage bitmap = renderImage(page, *coveringPixels(page.extent()));

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QImage>

#include "platform/imaging/BlendOp.h"
#include "platform/imaging/ImageGeometry.h"

namespace cv {
class Mat;
}

namespace pelmora {

class ImageNode;
struct YuvSource;

// A colour with straight (not premultiplied) components in gamma-encoded sRGB.
struct Color4 {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color4&) const = default;
};

struct ImagePoint {
    double x = 0, y = 0;
};

enum class Sampling : std::uint8_t {
    linear,       // bilinear
    highQuality,  // low-pass filtered before reducing, bicubic otherwise
};

// Porter-Duff compositing of a source onto a backdrop (premultiplied).
enum class Composite : std::uint8_t {
    sourceOver,       // extent: union
    sourceIn,         // source where the backdrop is; extent: intersection
    sourceOut,        // source where the backdrop is not; extent: the source's
    sourceAtop,       // source over the backdrop inside the backdrop; extent: the backdrop's
    destinationOver,  // backdrop over source; extent: union
    destinationIn,    // backdrop where the source is; extent: intersection
    destinationOut,   // backdrop where the source is not; extent: the backdrop's
    addition,         // the sum of both; extent: union
};

// Which part of a mask pixel weighs a mask blend: its luminance (Rec. 709 weights on the
// premultiplied colour), its alpha or its red component; each clamped to 0...1.
enum class MaskChannel : std::uint8_t { luminance, alpha, red };

// A colour matrix on unpremultiplied colour, as in r' = dot(r, (R, G, B, A)) + bias.r. The
// identity by default.
struct ColorMatrix {
    std::array<float, 4> r{1, 0, 0, 0};
    std::array<float, 4> g{0, 1, 0, 0};
    std::array<float, 4> b{0, 0, 1, 0};
    std::array<float, 4> a{0, 0, 0, 1};
    std::array<float, 4> bias{0, 0, 0, 0};
};

// Changes `count` unpremultiplied pixels (r, g, b, a interleaved) in place. Called from
// several threads at once on different rows; it must hold no unguarded state.
using ColorFunction = std::function<void(float* rgba, std::size_t count)>;

// Writes `count` premultiplied pixels of the row at height y (image space, y up) starting at
// column x. Called from several threads at once.
using RowGenerator =
    std::function<void(std::int64_t x, std::int64_t y, std::size_t count, float* rgba)>;

class Image {
public:
    // The empty image.
    Image() = default;

    // --- Sources and generators -------------------------------------------------------------
    static Image constant(const Color4& color);
    // An 8-bit picture (any QImage format; premultiplied formats are read without conversion)
    // with its top row at the top: extent (0, 0, width, height). Empty for a null picture.
    static Image fromBitmap(const QImage& bitmap);
    // A bitmap that is the conversion of a decoded YUV picture of its own size (opaque BGRA,
    // Format_ARGB32_Premultiplied, as the video decoder makes it), holding the picture: renders
    // into YUV planes take its samples where the bitmap shows unchanged (YuvRender.h). Planes
    // of another size are not kept.
    static Image fromDecodedBitmap(const QImage& bitmap, std::shared_ptr<const YuvSource> planes);
    // Premultiplied float pixels (CV_32FC4, top row first), shared, not copied: the caller must
    // not change them afterwards. Extent (0, 0, cols, rows).
    static Image fromPixels(const cv::Mat& pixels);
    // Colours c0 at p0 to c1 at p1, continued by the end colours beyond; infinite extent.
    static Image linearGradient(ImagePoint p0, ImagePoint p1, const Color4& c0, const Color4& c1);
    // c0 inside radius r0 to c1 at radius r1 about the centre, c1 beyond; infinite extent.
    static Image radialGradient(ImagePoint centre, double r0, double r1, const Color4& c0,
                                const Color4& c1);
    // A rectangle with round corners (radius clamped to half the shorter side), edges
    // antialiased; extent: the rectangle.
    static Image roundedRectangle(const ImageRect& rect, double radius, const Color4& color);
    // Pixels made by a function (noise, patterns) over an extent (infinite allowed).
    static Image generated(const ImageRect& extent, RowGenerator generator);

    // --- Geometry -----------------------------------------------------------------------------
    ImageRect extent() const;
    bool isEmpty() const { return node_ == nullptr; }

    // Keeps the pixels whose centres lie in `rect`.
    Image cropped(const ImageRect& rect) const;
    Image transformed(const Affine& transform, Sampling sampling = Sampling::linear) const;
    // Every pixel outside the extent repeats the nearest edge pixel; infinite extent.
    Image clampedToExtent() const;
    // The extent's corners (top-left, top-right, bottom-right, bottom-left in that order) moved
    // to four points.
    Image perspective(ImagePoint topLeft, ImagePoint topRight, ImagePoint bottomRight,
                      ImagePoint bottomLeft) const;
    // Scaled by (scale x aspectRatio, scale) about the origin with Lanczos resampling.
    Image lanczosScaled(double scale, double aspectRatio = 1) const;

    // --- Compositing ----------------------------------------------------------------------------
    Image composited(Composite op, const Image& backdrop) const;
    Image over(const Image& backdrop) const { return composited(Composite::sourceOver, backdrop); }
    Image blended(BlendOp op, const Image& backdrop) const;
    // This image at (1 - t) plus `target` at t, t clamped to 0...1.
    Image dissolved(const Image& target, double t) const;
    // background + weight (this - background), the weight read from `mask` by `channel`
    // (0 outside the mask's extent).
    Image blendedWithMask(const Image& background, const Image& mask,
                          MaskChannel channel = MaskChannel::luminance) const;

    // --- Colour ----------------------------------------------------------------------------------
    Image colorMatrix(const ColorMatrix& matrix) const;
    // `function` applied to unpremultiplied colour; alpha clamped to 0...1 afterwards.
    Image mappedColors(ColorFunction function) const;
    // Trilinear lookup of the unpremultiplied colour (clamped to 0...1) in a cube of
    // dimension^3 entries (r, g, b, a floats, red fastest, then green, then blue); the entry's
    // r, g, b replace the colour and the pixel keeps its alpha.
    Image colorCube(std::shared_ptr<const std::vector<float>> cube, int dimension) const;

    // --- Neighbourhoods ----------------------------------------------------------------------
    // Gaussian of standard deviation sigma (pixels); the extent grows by ceil(3 sigma).
    Image gaussianBlurred(double sigma) const;
    // Each channel's maximum (dilation, extent grows by the radius) or minimum (erosion, extent
    // kept) over a disc of that radius.
    Image morphology(double radius, bool maximum) const;

    // For the renderer.
    const std::shared_ptr<const ImageNode>& node() const { return node_; }
    explicit Image(std::shared_ptr<const ImageNode> node) : node_(std::move(node)) {}

private:
    std::shared_ptr<const ImageNode> node_;
};

}  // namespace pelmora
