// Kernels with one RGBA float pixel per 128-bit block, for each target: pixels read from
// scattered places (a cube's corners, a grid's nodes) and one value spread over each block.
// Included by a kernel file once per target (after hwy/highway.h), as Highway's -inl headers
// are.

#if defined(PELMORA_PIXEL_BLOCKS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef PELMORA_PIXEL_BLOCKS_INL_H_
#undef PELMORA_PIXEL_BLOCKS_INL_H_
#else
#define PELMORA_PIXEL_BLOCKS_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
// How many pixels a full vector of D holds.
template <class D>
constexpr std::size_t pixelsPerVector() {
    return hn::MaxLanes(D()) / 4;
}

// The four floats at at[j] + offset in block j.
template <class D>
HWY_INLINE hn::Vec<D> pixelsAt(D d, const float* const* at, std::size_t offset) {
    if constexpr (hn::MaxLanes(D()) <= 4) {
        return hn::LoadU(d, at[0] + offset);
    } else {
        const hn::Half<D> dh;
        return hn::Combine(d, pixelsAt(dh, at + pixelsPerVector<hn::Half<D>>(), offset),
                           pixelsAt(dh, at, offset));
    }
}

// The pixel at at[j] + offset in block j of `left`, and the pixel after it in block j of
// `right`: each pair read by one load where a vector holds two pixels.
template <class D>
HWY_INLINE void pixelPairsAt(D d, const float* const* at, std::size_t offset, hn::Vec<D>& left,
                             hn::Vec<D>& right) {
    if constexpr (hn::MaxLanes(D()) <= 4) {
        left = hn::LoadU(d, at[0] + offset);
        right = hn::LoadU(d, at[0] + offset + 4);
    } else if constexpr (hn::MaxLanes(D()) == 8) {
        const hn::Vec<D> first = hn::LoadU(d, at[0] + offset),
                         second = hn::LoadU(d, at[1] + offset);
        left = hn::ConcatLowerLower(d, second, first);
        right = hn::ConcatUpperUpper(d, second, first);
    } else {
        const hn::Half<D> dh;
        hn::Vec<hn::Half<D>> left0, right0, left1, right1;
        pixelPairsAt(dh, at, offset, left0, right0);
        pixelPairsAt(dh, at + pixelsPerVector<hn::Half<D>>(), offset, left1, right1);
        left = hn::Combine(d, left1, left0);
        right = hn::Combine(d, right1, right0);
    }
}

// values[j] in every lane of block j: one load and one lane permutation. Reads a whole
// vector's floats from `values`.
template <class D>
HWY_INLINE hn::Vec<D> spreadOverPixels(D d, const float* values) {
    const hn::RebindToSigned<D> di;
    const auto quarter = hn::IndicesFromVec(d, hn::ShiftRight<2>(hn::Iota(di, 0)));
    return hn::TableLookupLanes(hn::LoadU(d, values), quarter);
}

// values[j] in every lane of block j, each value read alone: for values not just stored (a
// vector load of them could wait for the stores to retire).
template <class D>
HWY_INLINE hn::Vec<D> spreadEachOverPixels(D d, const float* values) {
    if constexpr (hn::MaxLanes(D()) <= 4) {
        return hn::Set(d, values[0]);
    } else {
        const hn::Half<D> dh;
        return hn::Combine(d, spreadEachOverPixels(dh, values + pixelsPerVector<hn::Half<D>>()),
                           spreadEachOverPixels(dh, values));
    }
}

// Pixels whose taps are read from scattered places: vectors of up to 256 bits, where putting
// a vector together from its blocks costs one insert per two pixels.
using PixelBlockTag = hn::CappedTag<float, 8>;
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
