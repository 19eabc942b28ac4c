// A soft round dab's rows once, over Highway, compiled again for each target: the squared
// distances in float lanes (each product and sum its own operation, in groups of four as the
// per-pixel code counts them), the profile's alphas read one by one, then the blend in 16-bit
// lanes, so every width gives the per-pixel bytes.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/DabKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstring>

#include "platform/imaging/kernels/DabKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane holds no group of four: the per-pixel code does the row.
int DabBlendRow(std::uint8_t*, int, float, float, float, const std::uint8_t*, int,
                const std::int32_t*) {
    return 0;
}
#else
int DabBlendRow(std::uint8_t* pixels, int count, float dx0, float fy2, float scale,
                const std::uint8_t* profile, int steps, const std::int32_t colour[4]) {
    using DF = hn::ScalableTag<float>;
    const DF df;
    const hn::RebindToSigned<DF> di;
    // Half a vector's bytes widened to a whole vector of 16-bit lanes.
    const hn::Repartition<std::uint16_t, DF> dw;
    const hn::Rebind<std::uint8_t, decltype(dw)> db;
    const hn::RebindToSigned<decltype(dw)> dws;
    const int lanes = int(hn::Lanes(df));
    const int half = lanes / 2;  // pixels per half vector
    alignas(64) std::int32_t k[64];
    alignas(64) std::uint32_t alphas[64];
    alignas(64) std::uint16_t colours[128];
    for (int j = 0; j < 2 * lanes; ++j) colours[j] = std::uint16_t(colour[j & 3]);
    const auto colour16 = hn::Load(dw, colours);
    const auto full = hn::Set(dw, 255), rounding = hn::Set(dw, 128);
    const auto within = hn::And(hn::Iota(di, 0), hn::Set(di, 3));
    const auto groupStart = hn::And(hn::Iota(di, 0), hn::Set(di, ~3));
    const auto lane = hn::ConvertTo(df, within);
    const auto first = hn::Set(df, dx0), down = hn::Set(df, fy2), factor = hn::Set(df, scale),
               last = hn::Set(df, float(steps));
    int i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto start = hn::ConvertTo(df, hn::Add(hn::Set(di, i), groupStart));
        const auto dx = hn::Add(hn::Add(first, start), lane);
        const auto q = hn::Mul(hn::Add(hn::Mul(dx, dx), down), factor);
        hn::Store(hn::ConvertTo(di, hn::IfThenElse(hn::Lt(q, last), q, last)), di, k);
        std::uint32_t any = 0;
        for (int j = 0; j < lanes; ++j) {
            const std::uint32_t a = profile[k[j]];
            any |= a;
            alphas[j] = a * 0x01010101u;
        }
        if (any == 0) continue;
        std::uint8_t* p = pixels + 4 * i;
        const auto* spread = reinterpret_cast<const std::uint8_t*>(alphas);
        for (int h = 0; h < 2; ++h) {
            const auto a = hn::PromoteTo(dw, hn::LoadU(db, spread + 4 * half * h));
            const auto px = hn::PromoteTo(dw, hn::LoadU(db, p + 4 * half * h));
            auto v = hn::Add(hn::Mul(colour16, a), hn::Mul(px, hn::Sub(full, a)));
            v = hn::Add(v, rounding);
            v = hn::ShiftRight<8>(hn::Add(v, hn::ShiftRight<8>(v)));
            hn::StoreU(hn::DemoteTo(db, hn::BitCast(dws, v)), db, p + 4 * half * h);
        }
    }
    return i;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(DabBlendRow);

int dabBlendRow(std::uint8_t* pixels, int count, float dx0, float fy2, float scale,
                const std::uint8_t* profile, int steps, const std::int32_t colour[4]) {
    return HWY_DYNAMIC_DISPATCH(DabBlendRow)(pixels, count, dx0, fy2, scale, profile, steps,
                                             colour);
}

}  // namespace pelmora::kernels
#endif
