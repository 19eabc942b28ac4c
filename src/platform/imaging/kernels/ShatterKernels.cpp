// A flying glass piece's pixels once, over Highway, compiled again for each target: each texel's
// four channels in the lanes of one 128-bit block (a texel and its right neighbour in one vector
// where a vector holds two blocks), the per-pixel code's products and sums in its order, so
// every width gives the per-pixel numbers.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/ShatterKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>
#include <cstring>

#include "platform/imaging/kernels/ShatterKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
std::int64_t ShatterPieceRun(const ShatterPiece&, std::int64_t first, std::int64_t, float*) {
    return first;
}
#else
using D4 = hn::CappedTag<float, 4>;
using V4 = hn::Vec<D4>;

// Four bytes as floats.
HWY_INLINE V4 bytesAsFloats(D4 d, const std::uint8_t* p) {
    const hn::RebindToSigned<D4> di;
    const hn::Rebind<std::uint8_t, decltype(di)> db;
    return hn::ConvertTo(d, hn::PromoteTo(di, hn::LoadU(db, p)));
}

// The picture's pixel as float lanes, red first.
HWY_INLINE V4 picturePixel(D4 d, const ShatterPiece& p, int row, std::int64_t col) {
    if (p.floats) return hn::LoadU(d, p.floats + std::size_t(row) * p.floatStep + 4 * col);
    const std::uint8_t* in = p.bytes + std::ptrdiff_t(row) * p.byteStride + 4 * col;
    std::uint8_t rgba[4] = {in[0], in[1], in[2], in[3]};
    if (p.bgra) {
        rgba[0] = in[2];
        rgba[2] = in[0];
    }
    return hn::Mul(bytesAsFloats(d, rgba), hn::Set(d, 1.0f / 255.0f));
}

// The texel: the edge's colour e weighed by the picture's alpha a (held to 0...1, not a number
// kept) over the picture s through the mask w: e a + s (w (1 - e.alpha a)).
HWY_INLINE V4 texel(D4 d, V4 s, const std::uint8_t* edge, std::uint8_t mask) {
    const V4 unit = hn::Set(d, 1.0f / 255), zero = hn::Zero(d), one = hn::Set(d, 1.0f);
    const V4 e = hn::Mul(bytesAsFloats(d, edge), unit);
    const V4 w = hn::Set(d, float(mask) * (1.0f / 255));
    const V4 alpha = hn::Broadcast<3>(s);
    V4 a = hn::IfThenElse(hn::Lt(alpha, zero), zero, alpha);
    a = hn::IfThenElse(hn::Lt(one, alpha), one, a);
    const V4 keep = hn::Mul(w, hn::Sub(one, hn::Mul(hn::Broadcast<3>(e), a)));
    return hn::Add(hn::Mul(e, a), hn::Mul(s, keep));
}

// Where a vector holds eight floats: a texel and its right neighbour in one vector, one pixel
// per 128-bit block, with the very operations of texel() lane by lane.
constexpr bool kPairs = hn::MaxLanes(hn::ScalableTag<float>()) >= 8;
using D8 = hn::CappedTag<float, 8>;

// The picture's pixels (col, col + 1) of a row as float lanes, red first.
HWY_INLINE hn::Vec<D8> picturePair(D8 d, const ShatterPiece& p, int row, std::int64_t col) {
    if (p.floats) return hn::LoadU(d, p.floats + std::size_t(row) * p.floatStep + 4 * col);
    std::uint64_t bytes;
    std::memcpy(&bytes, p.bytes + std::ptrdiff_t(row) * p.byteStride + 4 * col, 8);
    if (p.bgra) {
        constexpr std::uint64_t kKept = 0xff00ff00ff00ff00ull, kMoved = 0x000000ff000000ffull;
        bytes = (bytes & kKept) | ((bytes >> 16) & kMoved) | ((bytes & kMoved) << 16);
    }
    const hn::RebindToSigned<D8> di;
    const hn::Rebind<std::uint8_t, decltype(di)> db;
    const auto wide = hn::PromoteTo(di, hn::LoadU(db, reinterpret_cast<const std::uint8_t*>(&bytes)));
    return hn::Mul(hn::ConvertTo(d, wide), hn::Set(d, 1.0f / 255.0f));
}

// texel() of a pair: the edge's eight bytes and the two masks.
HWY_INLINE hn::Vec<D8> texelPair(D8 d, hn::Vec<D8> s, const std::uint8_t* edge,
                                 const std::uint8_t* mask) {
    const hn::Half<D8> dh;
    const hn::RebindToSigned<D8> di;
    const hn::Rebind<std::uint8_t, decltype(di)> db;
    const auto unit = hn::Set(d, 1.0f / 255), zero = hn::Zero(d), one = hn::Set(d, 1.0f);
    const auto e = hn::Mul(hn::ConvertTo(d, hn::PromoteTo(di, hn::LoadU(db, edge))), unit);
    const auto w = hn::Combine(d, hn::Set(dh, float(mask[1]) * (1.0f / 255)),
                               hn::Set(dh, float(mask[0]) * (1.0f / 255)));
    const auto alpha = hn::Broadcast<3>(s);
    auto a = hn::IfThenElse(hn::Lt(alpha, zero), zero, alpha);
    a = hn::IfThenElse(hn::Lt(one, alpha), one, a);
    const auto keep = hn::Mul(w, hn::Sub(one, hn::Mul(hn::Broadcast<3>(e), a)));
    return hn::Add(hn::Mul(e, a), hn::Mul(s, keep));
}

// The pixel from its four texels, a row's two in one vector: [k00, k10] and [k01, k11] along
// u at once, then along v.
template <class D>
HWY_INLINE void composePair(D d8, const ShatterPiece& p, int sourceRow, std::int64_t sourceCol,
                            const std::uint8_t* e0, const std::uint8_t* e1,
                            const std::uint8_t* m0, const std::uint8_t* m1, float fu, float fv,
                            float* o) {
    const hn::Half<D> dh;
    auto upper = picturePair(d8, p, sourceRow, sourceCol);
    auto lower = picturePair(d8, p, sourceRow + 1, sourceCol);
    std::uint64_t edge0 = 0, edge1 = 0;
    std::memcpy(&edge0, e0, 8);
    std::memcpy(&edge1, e1, 8);
    // Wholly inside the outline and off its edge, a texel of bytes is the picture's pixel
    // itself: 0 a + s (1 (1 - 0 a)) is s for the finite, non-negative values bytes give.
    if (p.floats || (edge0 | edge1) != 0 || (m0[0] & m0[1] & m1[0] & m1[1]) != 255) {
        upper = texelPair(d8, upper, e0, m0);
        lower = texelPair(d8, lower, e1, m1);
    }
    const auto near = hn::ConcatLowerLower(d8, lower, upper);
    const auto far = hn::ConcatUpperUpper(d8, lower, upper);
    const auto along = hn::Add(near, hn::Mul(hn::Sub(far, near), hn::Set(d8, fu)));
    const auto top = hn::LowerHalf(dh, along), bottom = hn::UpperHalf(dh, along);
    const auto s = hn::Mul(hn::Add(top, hn::Mul(hn::Sub(bottom, top), hn::Set(dh, fv))),
                           hn::Set(dh, p.opacity));
    const auto keep = hn::Sub(hn::Set(dh, 1.0f), hn::Broadcast<3>(s));
    hn::StoreU(hn::Add(s, hn::Mul(hn::LoadU(dh, o), keep)), dh, o);
}

std::int64_t ShatterPieceRun(const ShatterPiece& p, std::int64_t first, std::int64_t last,
                             float* o) {
    const D4 d;
    const V4 fade = hn::Set(d, p.opacity), one = hn::Set(d, 1.0f);
    for (std::int64_t i = first; i < last; ++i, o += 4) {
        const double x = double(i) + 0.5;
        const double ix = p.a * x + p.cy + p.tx, iy = p.b * x + p.dy + p.ty;
        const double u = ix - p.left - 0.5, v = p.top - iy - 0.5;
        if (u <= -1 || v <= -1 || u >= p.width || v >= p.height) continue;
        const double c0 = std::floor(u), r0 = std::floor(v);
        const int col = int(c0), row = int(r0);
        const std::int64_t texelX = p.boxX + col, texelY = p.boxMaxY - 1 - row;
        if (!(col >= 0 && row >= 0 && col + 1 < p.boxWidth && row + 1 < p.boxHeight &&
              (p.inFrame || (texelX >= p.frameX && texelX + 1 < p.frameMaxX &&
                             texelY - 1 >= p.frameY && texelY < p.frameMaxY))))
            return i;
        // Outside the outline (all four masks clear) shows nothing: the edge is clipped to it.
        const std::uint8_t* m0 = p.mask + std::size_t(row) * p.maskStride + col;
        const std::uint8_t* m1 = m0 + p.maskStride;
        if ((m0[0] | m0[1] | m1[0] | m1[1]) == 0) continue;
        const int sourceRow = int(p.frameMaxY - p.boxMaxY) + row;
        const std::int64_t sourceCol = p.boxX + col - p.frameX;
        const std::uint8_t* e0 = p.edge + std::size_t(row) * p.edgeStride + 4 * col;
        const std::uint8_t* e1 = e0 + p.edgeStride;
        const V4 fu = hn::Set(d, float(u - c0)), fv = hn::Set(d, float(v - r0));
        if constexpr (kPairs) {
            composePair(D8(), p, sourceRow, sourceCol, e0, e1, m0, m1, float(u - c0),
                        float(v - r0), o);
            continue;
        }
        V4 k00 = picturePixel(d, p, sourceRow, sourceCol);
        V4 k01 = picturePixel(d, p, sourceRow, sourceCol + 1);
        V4 k10 = picturePixel(d, p, sourceRow + 1, sourceCol);
        V4 k11 = picturePixel(d, p, sourceRow + 1, sourceCol + 1);
        // Wholly inside the outline and off its edge, a texel of bytes is the picture's pixel
        // itself: 0 a + s (1 (1 - 0 a)) is s for the finite, non-negative values bytes give.
        std::uint64_t edge0 = 0, edge1 = 0;
        std::memcpy(&edge0, e0, 8);
        std::memcpy(&edge1, e1, 8);
        if (p.floats || (edge0 | edge1) != 0 || (m0[0] & m0[1] & m1[0] & m1[1]) != 255) {
            k00 = texel(d, k00, e0, m0[0]);
            k01 = texel(d, k01, e0 + 4, m0[1]);
            k10 = texel(d, k10, e1, m1[0]);
            k11 = texel(d, k11, e1 + 4, m1[1]);
        }
        const V4 top = hn::Add(k00, hn::Mul(hn::Sub(k01, k00), fu));
        const V4 bottom = hn::Add(k10, hn::Mul(hn::Sub(k11, k10), fu));
        const V4 s = hn::Mul(hn::Add(top, hn::Mul(hn::Sub(bottom, top), fv)), fade);
        const V4 keep = hn::Sub(one, hn::Broadcast<3>(s));
        hn::StoreU(hn::Add(s, hn::Mul(hn::LoadU(d, o), keep)), d, o);
    }
    return last;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(ShatterPieceRun);

std::int64_t shatterPieceRun(const ShatterPiece& piece, std::int64_t first, std::int64_t last,
                             float* o) {
    return HWY_DYNAMIC_DISPATCH(ShatterPieceRun)(piece, first, last, o);
}

}  // namespace pelmora::kernels
#endif
