// Film grain's noise once, over Highway, compiled again for each target: the hash's integer
// mixing in 64-bit lanes (products from 32-bit halves where a target has no 64-bit one), its
// 53-bit result turned into a double exactly, then the same float product as the per-pixel code.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/GrainKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/GrainKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane cannot be split into 32-bit halves: the per-pixel code makes these rows.
std::size_t GrainRow(std::int64_t, std::int64_t, std::size_t, float, float*, const float*,
                     const NoiseHash&) {
    return 0;
}
#else
using D64 = hn::ScalableTag<std::uint64_t>;
using V64 = hn::Vec<D64>;

// a c modulo 2^64 in each lane, from products of 32-bit halves.
HWY_INLINE V64 timesConstant(D64 d, V64 a, std::uint64_t c) {
    const hn::Repartition<std::uint32_t, D64> d32;
    const auto lo = hn::BitCast(d32, hn::Set(d, c & 0xFFFFFFFFull));
    const auto hi = hn::BitCast(d32, hn::Set(d, c >> 32));
    const auto low = hn::BitCast(d32, a), high = hn::BitCast(d32, hn::ShiftRight<32>(a));
    const V64 cross = hn::Add(hn::MulEven(low, hi), hn::MulEven(high, lo));
    return hn::Add(hn::MulEven(low, lo), hn::ShiftLeft<32>(cross));
}

std::size_t GrainRow(std::int64_t x, std::int64_t y, std::size_t n, float alpha, float* out,
                     const float* inside, const NoiseHash& hash) {
    const D64 d;
    const hn::Rebind<std::int64_t, D64> di;
    const hn::Rebind<double, D64> dd;
    const hn::Rebind<float, D64> df;
    const std::size_t lanes = hn::Lanes(d);
    const V64 low32 = hn::Set(d, 0xFFFFFFFFull);
    const V64 row = hn::Set(d, static_cast<std::uint64_t>(y) << 32);
    const V64 stream = hn::Set(d, hash.stream);
    const auto unit = hn::Set(dd, 0x1.0p-53);
    const auto a = hn::Set(df, alpha), zero = hn::Zero(df);
    V64 px = hn::Add(hn::Set(d, static_cast<std::uint64_t>(x)), hn::Iota(d, 0));
    const V64 step = hn::Set(d, std::uint64_t(lanes));
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes, px = hn::Add(px, step)) {
        const V64 index = hn::Xor(row, hn::Xor(hn::And(px, low32), hn::ShiftRight<32>(px)));
        V64 h = hn::Xor(timesConstant(d, index, hash.a), stream);
        h = hn::Xor(h, hn::ShiftRight<31>(h));
        h = timesConstant(d, h, hash.mix);
        const V64 r = hn::Xor(hn::ShiftRight<11>(h), hn::ShiftRight<40>(h));
        // Below 2^53: the conversion is exact.
        const auto unitValue = hn::Mul(hn::ConvertTo(dd, hn::BitCast(di, r)), unit);
        const auto grey = hn::Mul(hn::DemoteTo(df, unitValue), a);
        if (inside) {
            hn::Vec<decltype(df)> ir, ig, ib, ia;
            hn::LoadInterleaved4(df, inside + 4 * i, ir, ig, ib, ia);
            hn::StoreInterleaved4(hn::Add(hn::Mul(grey, ia), hn::Mul(ir, zero)),
                                  hn::Add(hn::Mul(grey, ia), hn::Mul(ig, zero)),
                                  hn::Add(hn::Mul(grey, ia), hn::Mul(ib, zero)),
                                  hn::Add(hn::Mul(a, ia), hn::Mul(ia, zero)), df, out + 4 * i);
        } else {
            hn::StoreInterleaved4(grey, grey, grey, a, df, out + 4 * i);
        }
    }
    return i;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(GrainRow);

std::size_t grainRow(std::int64_t x, std::int64_t y, std::size_t n, float alpha, float* out,
                     const float* inside, const NoiseHash& hash) {
    return HWY_DYNAMIC_DISPATCH(GrainRow)(x, y, n, alpha, out, inside, hash);
}

}  // namespace pelmora::kernels
#endif
