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

// values[j] in every lane of block j.
template <class D>
HWY_INLINE hn::Vec<D> spreadOverPixels(D d, const float* values) {
    if constexpr (hn::MaxLanes(D()) <= 4) {
        return hn::Set(d, values[0]);
    } else {
        const hn::Half<D> dh;
        return hn::Combine(d, spreadOverPixels(dh, values + pixelsPerVector<hn::Half<D>>()),
                           spreadOverPixels(dh, values));
    }
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
